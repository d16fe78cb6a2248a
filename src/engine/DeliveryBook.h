#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>

#include "engine/ProviderStep.h"
#include "store/DeliveryLedger.h"

// How long rows wait after a refusal or a lost answer, and when they are held.
struct DeliveryPolicy {
    std::chrono::minutes unknownDelay{15};
    std::chrono::minutes backoffCeiling{60};
    int refusalLimit = 10;
    int unknownRetries = 2;  // tries after the first lost answer before the row is held

    // From the settings file; a value that is no positive number keeps its default.
    static DeliveryPolicy fromSettings(const QString& iniPath);
    // 1 minute after the first refusal, doubling up to the ceiling.
    std::chrono::minutes backoffAfter(int refusals) const;
};

// The send cycle's side of the ledger for one message table: what each
// pending row's entry says, and every change of it, each committed before
// the cycle goes on.
class DeliveryBook {
public:
    enum class Verdict {
        New,       // never tried: goes first
        Due,       // refused or unknown before, and its time has come
        Waiting,   // refused or unknown, not yet
        Unmarked,  // out already: only the mark is retried
        Held,      // waits for the operator
    };

    explicit DeliveryBook(Database& db) : ledger_(db) {}

    // At the start of a cycle: reads the table's entries; an entry left
    // "sending" is an outcome unknown (or held after too many); entries of
    // keys no longer in `pendingKeys` go (their rows were marked or deleted).
    // Returns the entries that became held now.
    QList<DeliveryEntry> load(const QString& table, const DeliveryPolicy& policy,
                              const QSet<QString>& pendingKeys);
    // What to do with a pending row. An entry of another message under the
    // same key (the table was made anew) is dropped: the row is new.
    Verdict classify(const QString& key, const QString& hash, const QDateTime& now);
    const DeliveryEntry* find(const QString& key) const;

    // Committed before the request leaves; raises when the database does not take it.
    void beginSend(const QString& key, const QString& hash);
    // Inside the mark's transaction: the entry goes, or stays as "sent" when
    // more than one request went for the row. `forget` once that is committed.
    void settleInTransaction(const QString& key);
    void forget(const QString& key) { entries_.remove(key); }
    // Each in a transaction of its own; the changed entry is returned.
    DeliveryEntry notMarked(const QString& key, const StepAnswer& answer, const QString& error);
    DeliveryEntry refused(const QString& key, const QString& fault);
    DeliveryEntry unknown(const QString& key, const QString& error);
    // The request never left: the entry is as it was before beginSend.
    void notSent(const QString& key);
    // A new row held before it goes out (its number failed the check).
    DeliveryEntry holdUnsent(const QString& key, const QString& hash, const QString& reason);

    // The answer a sent-not-marked entry keeps for its mark.
    static QString answerText(const StepAnswer& answer);
    static StepAnswer answerFrom(const QString& text);

    DeliveryLedger& ledger() { return ledger_; }
    // Writes every entry this book holds into the (new, empty) ledger table,
    // in one transaction; returns how many.
    int restoreKnown();
    QList<QString> keysIn(DeliveryEntry::State state) const;

    // Reads "<settings>.unmarked.json" of an earlier version once into the
    // ledger as sent-not-marked rows and removes it. `owner` names the
    // database and table the file must belong to. Returns what to tell.
    QString importUnmarkedFile(const QString& iniPath, const QString& owner, const QString& table);

private:
    DeliveryEntry& commit(DeliveryEntry& entry);

    DeliveryLedger ledger_;
    QString table_;
    DeliveryPolicy policy_;
    QHash<QString, DeliveryEntry> entries_;
    QHash<QString, DeliveryEntry> before_;  // entries as they were before beginSend
};

// The file of an earlier version beside a settings file: "Telvora.Ini" kept
// "Telvora.unmarked.json".
QString unmarkedRowsPath(const QString& iniPath);
