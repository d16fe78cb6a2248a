/*
 * Records per message (by table and key) how its delivery went, in one ledger table shared by
 * SQLite and SQL Server. Each state is stored as a short code from `kStates`, which maps state,
 * code and display text both ways. Reads select the fixed column list through the dialect, with
 * ANSWER read as long text, and turn each row into a `DeliveryEntry`. Writes update the row for a
 * table and key and insert it when nothing was updated. release() changes or removes a held entry
 * inside one transaction.
 */
#include "store/DeliveryLedger.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <array>

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "store/Database.h"
#include "store/Transaction.h"

namespace {
using State = DeliveryEntry::State;

struct StateName {
    State state;
    const char16_t* code;
    TextDef text;
};

constexpr std::array<StateName, 7> kStates = {{
    {State::Sending, u"sending", {u"Text.StateSending", u"gönderiliyor"}},
    {State::Refused, u"refused", {u"Text.StateRefused", u"reddedildi, bekliyor"}},
    {State::Unknown, u"unknown", {u"Text.StateUnknown", u"sonucu belirsiz, bekliyor"}},
    {State::SentNotMarked,
     u"sent-not-marked",
     {u"Text.StateUnmarked", u"gönderildi, işaretlenmedi"}},
    {State::Held, u"held", {u"Text.StateHeld", u"bekletiliyor (operatör)"}},
    {State::Released, u"released", {u"Text.StateReleased", u"operatör açtı, gönderilecek"}},
    {State::Sent, u"sent", {u"Text.StateSent", u"gönderildi (birden çok istekle)"}},
}};

const QString kColumns = QStringLiteral(
    "MSGTABLE,MSGKEY,MSGHASH,STATE,ATTEMPTS,REFUSALS,UNKNOWNS,LASTERROR,LASTATTEMPT,NEXTTRY,"
    "PROVIDERID,ANSWER");

// Local time as ISO text: both databases read it alike, whatever their
// language or date format.
QVariant timeValue(const QDateTime& t) {
    // An invalid time is stored as a typed NULL string, so both columns bind the same type whether
    // set or not.
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                       : QVariant(QMetaType(QMetaType::QString));
}

// A space separator is turned into 'T' and only the first 19 characters are parsed, dropping
// fractional seconds; text that does not parse gives an invalid time.
QDateTime timeOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    QString text = v.toString();
    text.replace(u' ', u'T');
    return QDateTime::fromString(text.left(19), Qt::ISODate);
}

// A null string becomes a typed NULL, while an empty one stays an empty text.
QVariant textValue(const QString& s) {
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Columns are read by position, in the order of `kColumns`.
DeliveryEntry entryOf(const QSqlQuery& q) {
    DeliveryEntry e;
    e.table = q.value(0).toString();
    e.key = q.value(1).toString();
    e.hash = q.value(2).toString().trimmed();
    // An unknown code (a newer program's) is treated as the safest state.
    e.state = DeliveryLedger::stateFromCode(q.value(3).toString().trimmed()).value_or(State::Held);
    e.attempts = q.value(4).toInt();
    e.refusals = q.value(5).toInt();
    e.unknowns = q.value(6).toInt();
    e.lastError = q.value(7).toString();
    e.lastAttempt = timeOf(q.value(8));
    e.nextTry = timeOf(q.value(9));
    e.providerId = q.value(10).toString();
    e.answer = q.value(11).toString();
    return e;
}

QString selectFrom(const SqlDialect& dialect) {
    QString columns = kColumns;
    // Only the ANSWER column is rewritten, since no other name in `kColumns` contains that word.
    columns.replace(QStringLiteral("ANSWER"), dialect.readLongText(QStringLiteral("ANSWER")));
    return QStringLiteral("SELECT %1 FROM %2 WHERE MSGTABLE=?")
        .arg(columns, QLatin1String(DeliveryLedger::kTable));
}

// Entries of rows still on their way; "sent" ones stay for the report only.
const QString kStillOpen = QStringLiteral(" AND STATE<>'sent'");

// SQL Server takes at most 2100 values per statement.
constexpr qsizetype kKeysPerQuery = 500;
}  // namespace

void DeliveryLedger::ensureTable() {
    // Each step runs only when it has no probe or its probe returns no row, so calling this again
    // skips what already exists.
    for (const SchemaStatement& step : db_.dialect().createDeliveryLedger())
        if (step.probe.isEmpty() || !db_.select(step.probe).next()) db_.execute(step.sql);
}

bool DeliveryLedger::tableExists() {
    try {
        // A select that can return no row fails only when the table or column is missing (or the
        // connection is lost).
        db_.select(QStringLiteral("SELECT MSGKEY FROM %1 WHERE 1=0").arg(QLatin1String(kTable)));
        return true;
    } catch (const OperatorError&) {
        // A connection lost with the look says nothing of the table.
        if (!db_.isOpen()) throw;
        return false;
    }
}

QString DeliveryLedger::hashOf(const QString& phone, const QString& text) {
    // SHA-256 of phone, newline and text in UTF-8, written as 64 hex characters; the newline keeps
    // a phone ending in a digit from running into a text that starts with one.
    return QString::fromLatin1(
        QCryptographicHash::hash((phone + u'\n' + text).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

QString DeliveryLedger::stateCode(State state) {
    for (const StateName& s : kStates)
        if (s.state == state) return QString::fromUtf16(s.code);
    return {};
}

std::optional<State> DeliveryLedger::stateFromCode(const QString& code) {
    for (const StateName& s : kStates)
        if (code == QStringView(s.code)) return s.state;
    return std::nullopt;
}

TextDef DeliveryLedger::stateText(State state) {
    for (const StateName& s : kStates)
        if (s.state == state) return s.text;
    return {};
}

// Open entries only, keyed by message key; if a key appears twice, the last row read wins.
QHash<QString, DeliveryEntry> DeliveryLedger::entries(const QString& table) {
    QHash<QString, DeliveryEntry> out;
    QSqlQuery q = db_.select(selectFrom(db_.dialect()) + kStillOpen, {table});
    while (q.next()) {
        DeliveryEntry e = entryOf(q);
        out.insert(e.key, e);
    }
    return out;
}

QHash<QString, DeliveryEntry> DeliveryLedger::entries(const QString& table,
                                                      const QStringList& keys) {
    QHash<QString, DeliveryEntry> out;
    // Example: 1200 keys run three selects of 500, 500 and 200 keys; each binds the table plus its
    // keys, at most 501 values.
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerQuery) {
        const QStringList part = keys.mid(from, kKeysPerQuery);
        QVariantList values{table};
        for (const QString& k : part) values << k;
        QStringList marks(part.size(), QStringLiteral("?"));
        QSqlQuery q = db_.select(selectFrom(db_.dialect()) + kStillOpen +
                                     QStringLiteral(" AND MSGKEY IN (%1)").arg(marks.join(u',')),
                                 values);
        while (q.next()) {
            DeliveryEntry e = entryOf(q);
            out.insert(e.key, e);
        }
    }
    return out;
}

// Unlike entries(), this also finds an entry already marked sent.
std::optional<DeliveryEntry> DeliveryLedger::entry(const QString& table, const QString& key) {
    QSqlQuery q =
        db_.select(selectFrom(db_.dialect()) + QStringLiteral(" AND MSGKEY=?"), {table, key});
    if (!q.next()) return std::nullopt;
    return entryOf(q);
}

QHash<State, int> DeliveryLedger::counts(const QString& table) {
    QHash<State, int> out;
    QSqlQuery q = db_.select(QStringLiteral("SELECT STATE, COUNT(*) FROM %1 WHERE MSGTABLE=? "
                                            "GROUP BY STATE")
                                 .arg(QLatin1String(kTable)),
                             {table});
    // A state code not in `kStates` is left out of the counts, where entryOf() would read it as
    // held.
    while (q.next())
        if (const auto state = stateFromCode(q.value(0).toString().trimmed()))
            out[*state] += q.value(1).toInt();
    return out;
}

// Texts are cut to 1000 (last error) and 500 (provider id) characters before binding.
void DeliveryLedger::write(const DeliveryEntry& e) {
    // An entry read from an earlier version's file has no hash yet: empty, not NULL.
    const QVariantList values{e.hash.isNull() ? QStringLiteral("") : e.hash,
                              stateCode(e.state),
                              e.attempts,
                              e.refusals,
                              e.unknowns,
                              textValue(e.lastError.left(1000)),
                              timeValue(e.lastAttempt),
                              timeValue(e.nextTry),
                              textValue(e.providerId.left(500)),
                              textValue(e.answer),
                              e.table,
                              e.key};
    const int changed = db_.execute(
        QStringLiteral("UPDATE %1 SET MSGHASH=?,STATE=?,ATTEMPTS=?,REFUSALS=?,UNKNOWNS=?,"
                       "LASTERROR=?,LASTATTEMPT=?,NEXTTRY=?,PROVIDERID=?,ANSWER=? "
                       "WHERE MSGTABLE=? AND MSGKEY=?")
            .arg(QLatin1String(kTable)),
        values);
    // Nothing updated means no row yet for this table and key.
    if (changed > 0) return;
    // The last two values (table, key) move to the front so the order matches `kColumns`, which
    // starts with MSGTABLE,MSGKEY.
    QVariantList insert = values.mid(10) + values.mid(0, 10);
    db_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
                    .arg(QLatin1String(kTable), kColumns),
                insert);
}

void DeliveryLedger::remove(const QString& table, const QString& key) {
    db_.execute(
        QStringLiteral("DELETE FROM %1 WHERE MSGTABLE=? AND MSGKEY=?").arg(QLatin1String(kTable)),
        {table, key});
}

// Both steps run in one transaction, so no other writer sees the state in between.
bool DeliveryLedger::release(const QString& table, const QString& key) {
    int changed = 0;
    inTransaction(db_, [&] {
        changed = db_.execute(QStringLiteral("UPDATE %1 SET STATE=?, NEXTTRY=NULL WHERE "
                                             "MSGTABLE=? AND MSGKEY=? AND STATE=? AND ATTEMPTS=0")
                                  .arg(QLatin1String(kTable)),
                              {stateCode(State::Released), table, key, stateCode(State::Held)});
        // A held entry with no attempts becomes released and its next try is cleared; otherwise a
        // held row with attempts is deleted below.
        if (changed > 0) return;
        changed = db_.execute(QStringLiteral("DELETE FROM %1 WHERE MSGTABLE=? AND MSGKEY=? AND "
                                             "STATE=?")
                                  .arg(QLatin1String(kTable)),
                              {table, key, stateCode(State::Held)});
    });
    // True when either step changed a row; false when the entry was not held.
    return changed > 0;
}
