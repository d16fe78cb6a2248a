#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/TextCatalog.h"

class Database;

// What the dispatcher knows about one message row's delivery, kept in the
// table TELVORA_DELIVERY of the message database. A row has an entry from the
// moment it is about to go out until it is marked sent (kept as "sent" when
// the provider may have billed it more than once); its entry names the
// row by table, key and a hash of phone and text, so a recreated table whose
// keys start again never matches an old entry.
struct DeliveryEntry {
    enum class State {
        Sending,        // committed before the request left; found later: outcome unknown
        Refused,        // the provider refused it; tried again at `nextTry`
        Unknown,        // the answer was lost; tried again at `nextTry`, a bounded number of times
        SentNotMarked,  // out, but the mark failed; only the mark is retried
        Held,           // waits for the operator (release)
        Released,       // held before it ever went out, let go by the operator: goes as due
        Sent,           // marked after more than one request: kept so the report counts them
    };

    QString table;  // the message table as tableIdentity() gives it
    QString key;
    QString hash;  // DeliveryLedger::hashOf(phone, text)
    State state = State::Sending;
    int attempts = 0;  // requests sent for the row
    int refusals = 0;
    int unknowns = 0;  // outcomes lost
    QString lastError;
    QDateTime lastAttempt;
    QDateTime nextTry;  // invalid: at once
    QString providerId;
    QString answer;  // what the mark still has to write (SentNotMarked), the engine's text
};

// The ledger's table on one connection. Holds no state of its own beyond the
// database reference, so any thread may make one over its own connection.
// Every call raises OperatorError with the driver's text on failure; none opens
// a transaction itself except where said.
class DeliveryLedger {
public:
    explicit DeliveryLedger(Database& db) : db_(db) {}

    // Creates the table where it is missing.
    void ensureTable();
    // False when the table is not there (dropped while the program runs).
    bool tableExists();

    static QString hashOf(const QString& phone, const QString& text);
    // The state as stored ("sending", "refused", ...) and back.
    static QString stateCode(DeliveryEntry::State state);
    static std::optional<DeliveryEntry::State> stateFromCode(const QString& code);
    // The operator's words for a state.
    static TextDef stateText(DeliveryEntry::State state);

    // Every entry of a message table, by key, but the "sent" ones the report keeps.
    QHash<QString, DeliveryEntry> entries(const QString& table);
    // The entries of these keys (the rows a grid shows), by key, but "sent" ones.
    QHash<QString, DeliveryEntry> entries(const QString& table, const QStringList& keys);
    std::optional<DeliveryEntry> entry(const QString& table, const QString& key);
    // How many entries of a table are in each state.
    QHash<DeliveryEntry::State, int> counts(const QString& table);

    // Writes the entry (insert or replace).
    void write(const DeliveryEntry& entry);
    void remove(const QString& table, const QString& key);
    // The operator sends a held row again: its entry goes, so the row counts
    // as never tried and leads the next cycle. A row held before it ever went
    // out (its number failed the check) would only be held again as a new row,
    // so its entry stays as released. Committed in a transaction of its own.
    // False when the row has no held entry.
    bool release(const QString& table, const QString& key);

    Database& database() { return db_; }

    static constexpr const char* kTable = "TELVORA_DELIVERY";

private:
    Database& db_;
};
