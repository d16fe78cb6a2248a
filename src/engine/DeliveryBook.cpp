/*
 * Tracks the send attempts of one table's pending rows in a map of entries that is kept in step
 * with the delivery ledger, writing most changes in their own transaction. load() must run first:
 * it sets the table and policy, drops entries whose rows are no longer pending, and turns entries
 * left Sending into Unknown or Held. For each row, classify() decides from the stored hash and
 * state what to do. beginSend() then marks the row Sending, and settleInTransaction, notMarked,
 * refused, unknown or notSent records how the attempt ended.
 */
#include "engine/DeliveryBook.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/Transaction.h"

namespace {
using State = DeliveryEntry::State;

// Falls back to the key's default when the setting is missing, not a number, or zero or below; for
// example "0" or "abc" gives the default.
int positiveSetting(const QString& iniPath, const SettingKey& key) {
    bool ok = false;
    const int value = readSetting(iniPath, key).trimmed().toInt(&ok);
    return ok && value > 0 ? value : key.defaultValue.toString().toInt();
}

// Columns are stored as an array of [field, text] pairs, which keeps their order and any repeated
// fields. deliveryResult is written only when it is not null, so fromJson leaves it null when it
// was null.
QJsonObject toJson(const StepAnswer& answer) {
    QJsonArray columns;
    for (const auto& [field, text] : answer.columns) columns.append(QJsonArray{field, text});
    QJsonObject o{{QStringLiteral("columns"), columns}};
    if (!answer.deliveryResult.isNull())
        o.insert(QStringLiteral("deliveryResult"), answer.deliveryResult);
    return o;
}

// A pair that is missing or not an array reads as empty strings.
StepAnswer fromJson(const QJsonObject& o) {
    StepAnswer answer;
    for (const QJsonValue& c : o.value(QStringLiteral("columns")).toArray())
        answer.columns.append({c[0].toString(), c[1].toString()});
    if (o.contains(QStringLiteral("deliveryResult")))
        answer.deliveryResult = o.value(QStringLiteral("deliveryResult")).toString();
    return answer;
}

// The first OPERATORSMSID column, or empty when there is none.
QString providerIdOf(const StepAnswer& answer) {
    for (const auto& [field, text] : answer.columns)
        if (field == u"OPERATORSMSID") return text;
    return {};
}
}  // namespace

DeliveryPolicy DeliveryPolicy::fromSettings(const QString& iniPath) {
    DeliveryPolicy p;
    p.unknownDelay = std::chrono::minutes(positiveSetting(iniPath, Keys::UnknownOutcomeDelay));
    p.backoffCeiling = std::chrono::minutes(positiveSetting(iniPath, Keys::RefusalBackoffCeiling));
    p.refusalLimit = positiveSetting(iniPath, Keys::RefusalLimit);
    return p;
}

// Doubles from one minute for each refusal after the first, up to backoffCeiling. With a ceiling
// of 10, refusals 1 to 5 give 1, 2, 4, 8 and 10 minutes. The loop stops once the ceiling is
// reached, so a large count cannot overflow.
std::chrono::minutes DeliveryPolicy::backoffAfter(int refusals) const {
    std::chrono::minutes wait{1};
    for (int i = 1; i < refusals && wait < backoffCeiling; ++i) wait *= 2;
    return std::min(wait, backoffCeiling);
}

// For /x/app.ini this gives /x/app.unmarked.json.
QString unmarkedRowsPath(const QString& iniPath) {
    const QFileInfo ini(iniPath);
    return ini.absolutePath() + u'/' + ini.completeBaseName() + QStringLiteral(".unmarked.json");
}

QString DeliveryBook::answerText(const StepAnswer& answer) {
    return QString::fromUtf8(QJsonDocument(toJson(answer)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object yields an answer with no columns and a null deliveryResult.
StepAnswer DeliveryBook::answerFrom(const QString& text) {
    return fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
}

// Returns the same entry, so a caller can commit and return it in one step.
DeliveryEntry& DeliveryBook::commit(DeliveryEntry& entry) {
    inTransaction(ledger_.database(), [&] { ledger_.write(entry); });
    return entry;
}

// Sets the table and policy, forgets the snapshots taken by beginSend, and reloads the entries.
// Each entry whose key is not in pendingKeys is removed in its own transaction. Returns only the
// entries this load moved to Held, so they can be reported.
QList<DeliveryEntry> DeliveryBook::load(const QString& table, const DeliveryPolicy& policy,
                                        const QSet<QString>& pendingKeys) {
    table_ = table;
    policy_ = policy;
    before_.clear();
    entries_ = ledger_.entries(table);
    QList<DeliveryEntry> heldNow;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!pendingKeys.contains(it.key())) {
            inTransaction(ledger_.database(), [&] { ledger_.remove(table, it.key()); });
            it = entries_.erase(it);
            continue;
        }
        DeliveryEntry& e = it.value();
        // Left "sending": the process died or the answer was lost on the way.
        if (e.state == State::Sending) {
            ++e.unknowns;
            // Counts as one unknown outcome. Past unknownRetries the entry is Held; otherwise it
            // is Unknown and becomes due unknownDelay after the last attempt, or after now when no
            // attempt time was recorded.
            e.state = e.unknowns > policy_.unknownRetries ? State::Held : State::Unknown;
            const QDateTime from =
                e.lastAttempt.isValid() ? e.lastAttempt : QDateTime::currentDateTime();
            e.nextTry = from.addSecs(std::chrono::seconds(policy_.unknownDelay).count());
            if (e.lastError.isEmpty())
                e.lastError =
                    QStringLiteral("Yanıt alınamadı (program durdu ya da bağlantı koptu)");
            commit(e);
            if (e.state == State::Held) heldNow << e;
        }
        ++it;
    }
    return heldNow;
}

// New when there is no entry, or when the stored hash differs from the row's, in which case the
// stale entry is dropped. Otherwise the state decides. Refused and Unknown entries are Due once
// nextTry has passed; an invalid nextTry also counts as due.
DeliveryBook::Verdict DeliveryBook::classify(const QString& key, const QString& hash,
                                             const QDateTime& now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return Verdict::New;
    DeliveryEntry& e = it.value();
    // An entry read from the earlier file carries no hash: it takes the row's.
    if (e.hash.isEmpty() && e.state == State::SentNotMarked) {
        e.hash = hash;
        commit(e);
    }
    if (e.hash != hash) {
        inTransaction(ledger_.database(), [&] { ledger_.remove(table_, key); });
        entries_.erase(it);
        return Verdict::New;
    }
    switch (e.state) {
        case State::Sent:  // not loaded (DeliveryLedger::entries); pending again by hand
            return Verdict::New;
        case State::SentNotMarked:
            return Verdict::Unmarked;
        case State::Held:
            return Verdict::Held;
        case State::Released:
            return Verdict::Due;
        case State::Sending:
            return Verdict::Waiting;  // cannot be here after load; never resend at once
        case State::Refused:
        case State::Unknown:
            break;
    }
    // Never further ahead than its own delay: a try set while the clock was
    // ahead, or before it was put back, would wait out the difference.
    const auto delay =
        e.state == State::Unknown ? policy_.unknownDelay : policy_.backoffAfter(e.refusals);
    const QDateTime latest = now.addSecs(std::chrono::seconds(delay).count());
    // Example: with a delay of 5 minutes, now at 10:00 and nextTry at 11:00, nextTry is pulled
    // back to 10:05 and saved.
    if (e.nextTry.isValid() && e.nextTry > latest) {
        e.nextTry = latest;
        commit(e);
    }
    return e.nextTry.isValid() && e.nextTry > now ? Verdict::Waiting : Verdict::Due;
}

const DeliveryEntry* DeliveryBook::find(const QString& key) const {
    const auto it = entries_.constFind(key);
    return it == entries_.cend() ? nullptr : &*it;
}

QList<QString> DeliveryBook::keysIn(State state) const {
    QList<QString> keys;
    for (const DeliveryEntry& e : entries_)
        if (e.state == state) keys << e.key;
    return keys;
}

// Keeps a copy of any existing entry in before_ so notSent can restore it, and drops a stale copy
// for a new key. Sending is committed before the send, so if the process dies the entry is still
// Sending for load() to count as unknown.
void DeliveryBook::beginSend(const QString& key, const QString& hash) {
    DeliveryEntry e;
    if (const DeliveryEntry* old = find(key)) {
        before_.insert(key, *old);
        e = *old;
    } else {
        before_.remove(key);
        e.table = table_;
        e.key = key;
    }
    e.hash = hash;
    e.state = State::Sending;
    ++e.attempts;
    e.lastAttempt = QDateTime::currentDateTime();
    commit(e);
    entries_.insert(key, e);
}

// Rewrites every entry of the map in one transaction and returns how many were written.
int DeliveryBook::restoreKnown() {
    inTransaction(ledger_.database(), [&] {
        for (const DeliveryEntry& e : std::as_const(entries_)) ledger_.write(e);
    });
    return int(entries_.size());
}

// Runs inside the caller's transaction, so it writes to the ledger directly. A success on the
// first attempt leaves no ledger entry. A row that needed retries is kept as Sent, with nextTry
// and the stored answer cleared. The map itself is not changed.
void DeliveryBook::settleInTransaction(const QString& key) {
    const auto it = entries_.constFind(key);
    if (it == entries_.cend() || it->attempts <= 1) {
        ledger_.remove(table_, key);
        return;
    }
    DeliveryEntry e = *it;
    e.state = State::Sent;
    e.nextTry = {};
    e.answer.clear();
    ledger_.write(e);
}

DeliveryEntry DeliveryBook::notMarked(const QString& key, const StepAnswer& answer,
                                      const QString& error) {
    // The row went out but could not be marked. The answer is kept as JSON with the provider id,
    // and classify() then reports the row as Unmarked. operator[] creates a default entry when the
    // key is absent.
    DeliveryEntry& e = entries_[key];
    e.state = State::SentNotMarked;
    e.lastError = error;
    e.answer = answerText(answer);
    e.providerId = providerIdOf(answer);
    e.nextTry = {};
    return commit(e);
}

DeliveryEntry DeliveryBook::refused(const QString& key, const QString& fault) {
    DeliveryEntry& e = entries_[key];
    ++e.refusals;
    e.lastError = fault;
    // Refusals hold at >= refusalLimit. The next try is counted from the attempt: a third refusal
    // below the ceiling waits 4 minutes from lastAttempt.
    e.state = e.refusals >= policy_.refusalLimit ? State::Held : State::Refused;
    e.nextTry =
        e.lastAttempt.addSecs(std::chrono::seconds(policy_.backoffAfter(e.refusals)).count());
    return commit(e);
}

DeliveryEntry DeliveryBook::unknown(const QString& key, const QString& error) {
    DeliveryEntry& e = entries_[key];
    ++e.unknowns;
    e.lastError = error;
    // Unknowns hold at > unknownRetries, so with unknownRetries 2 the third unknown holds the row.
    e.state = e.unknowns > policy_.unknownRetries ? State::Held : State::Unknown;
    e.nextTry = e.lastAttempt.addSecs(std::chrono::seconds(policy_.unknownDelay).count());
    return commit(e);
}

// Nothing was sent. The copy taken by beginSend is recommitted, which undoes its attempt count and
// Sending state; a key that had no earlier entry is removed instead.
void DeliveryBook::notSent(const QString& key) {
    if (const auto old = before_.constFind(key); old != before_.cend()) {
        DeliveryEntry e = *old;
        commit(e);
        entries_.insert(key, e);
        return;
    }
    inTransaction(ledger_.database(), [&] { ledger_.remove(table_, key); });
    entries_.remove(key);
}

DeliveryEntry DeliveryBook::holdUnsent(const QString& key, const QString& hash,
                                       const QString& reason) {
    // Starts from a fresh entry, so any earlier counts for the key are replaced.
    DeliveryEntry e;
    e.table = table_;
    e.key = key;
    e.hash = hash;
    e.state = State::Held;
    e.lastError = reason;
    commit(e);
    entries_.insert(key, e);
    return e;
}

// Moves the rows of the unmarked-rows file into the ledger as SentNotMarked with one attempt and
// no hash; classify() then adopts the row's hash on first sight. Without the file, nothing
// happens. An unreadable file, or one whose owner differs from `owner`, is left in place. The file
// is removed only after the transaction, and the returned text tells the operator the outcome.
QString DeliveryBook::importUnmarkedFile(const QString& iniPath, const QString& owner,
                                         const QString& table) {
    const QString path = unmarkedRowsPath(iniPath);
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        return tx(u"Text.UnmarkedFileUnreadable",
                  u"%1 okunamadı; içindeki kayıtlar yeniden gönderilebilir: %2")
            .arg(path, file.errorString());
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (doc.value(QStringLiteral("owner")).toString() != owner)
        return tx(u"Text.UnmarkedFileForeign",
                  u"%1 başka bir veritabanına ya da tabloya ait; alınmadı, yerinde bırakıldı.")
            .arg(path);
    const QJsonObject rows = doc.value(QStringLiteral("rows")).toObject();
    inTransaction(ledger_.database(), [&] {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            DeliveryEntry e;
            e.table = table;
            e.key = it.key();
            e.state = State::SentNotMarked;
            const StepAnswer answer = fromJson(it.value().toObject());
            e.answer = answerText(answer);
            e.providerId = providerIdOf(answer);
            e.attempts = 1;
            e.lastError = QStringLiteral("Önceki sürümün işaretlenmemiş kayıt dosyasından alındı");
            ledger_.write(e);
        }
    });
    // When removal fails the rows are already in the ledger, so the message asks the operator to
    // delete the file.
    if (!QFile::remove(path))
        return tx(u"Text.UnmarkedFileKept", u"%1 deftere alındı ama silinemedi; silin.").arg(path);
    return tx(u"Text.UnmarkedFileTaken",
              u"%1 içindeki %2 kayıt teslim defterine alındı; dosya silindi.")
        .arg(path)
        .arg(rows.size());
}
