#include "engine/SendCycle.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/StopRequest.h"
#include "engine/Jobs.h"
#include "engine/Marking.h"
#include "engine/SendTimer.h"
#include "engine/Texts.h"
#include "gateways/soap/SoapErrors.h"
#include "gateways/soap/XmlText.h"
#include "store/DataModule.h"
#include "store/DispatcherLock.h"
#include "store/Identifiers.h"
#include "store/SchemaSetup.h"

namespace {
// Three rows in a row refused with the same text: the provider refuses
// everything (a wrong password, no credit), so the account is not hammered.
constexpr int kSameFaultLimit = 3;

using Clock = std::chrono::steady_clock;
using Verdict = DeliveryBook::Verdict;
using State = DeliveryEntry::State;

// The fixed ID column the TTMesaj answer statement names; empty without one.
QString rowIdOf(const Dataset& list) {
    const QString id = QStringLiteral("ID");
    return list.hasField(id) ? list.asString(id) : QString();
}
}  // namespace

struct SendCycle::Tally {
    int sent = 0;
    QSet<QString> refusedKeys;
    int sameFaultRun = 0;
    QString lastFault;
    QString brakeFault;  // rows refused before with this text wait for the next cycle
};

SendCycle::SendCycle(DataModule& fdm, FormPoster& poster, Hooks hooks)
    : fdm_(fdm), poster_(poster), hooks_(std::move(hooks)), book_(fdm.db) {}

int SendCycle::sendPending() {
    RunSmsJobs(fdm_);
    fdm_.messages.close();
    fdm_.messages.open();
    OperatorPanel& panel = OperatorPanel::current();
    if (fdm_.messages.recordCount() == 0) {
        panel.setStatusText(Texts::stamp() + Texts::kNothingToSend.text());
        return 0;
    }
    hooks_.timer->setEnabled(false);
    const int count = rowLoop();
    hooks_.timer->setEnabled(hooks_.sendingOn());
    return count;
}

QList<QString> SendCycle::sentNotMarked() const {
    QList<QString> keys = book_.keysIn(State::SentNotMarked);
    for (const QString& key : unmarkedHere_.keys())
        if (!keys.contains(key)) keys << key;
    return keys;
}

bool SendCycle::stopRequested() const { return !hooks_.sendingOn() || processStopRequested(); }

// Also whether this dispatcher still holds the table (file checks): asked
// right before each send, not at every step of the row.
bool SendCycle::stopping() const { return stopRequested() || (stillHolds_ && !stillHolds_()); }

// Everything a row's answer and mark need is checked before the first
// message goes out.
void SendCycle::checkReady() const {
    const AppSettings& s = fdm_.settings();
    if (!s.dateField.isEmpty()) requireIdentifier(s.dateField, IdentifierRole::DateField);
    checkMarkingReady(fdm_);
    QStringList fields = {s.statusField, s.phoneField, s.messageField, s.keyField};
    fields += answerColumnsFor(s.providerSelector);
    for (const QString& field : fields)
        if (!fdm_.messages.hasField(field))
            raiseError(QStringLiteral("%1: Field '%2' not found").arg(fdm_.messages.name(), field));
}

// The ledger's owner in the file of an earlier version: database and table.
QString SendCycle::ledgerOwner() const {
    const AppSettings& s = fdm_.settings();
    return QString::fromLatin1(
        QCryptographicHash::hash((s.connectionString + u'\n' + tableIdentity(s.tableName)).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

// The rows this cycle takes, in order: marks to retry, rows never tried,
// then rows whose wait is over. Waiting and held rows are left out.
QList<SendCycle::Planned> SendCycle::plan(const QString& table) {
    Dataset& list = fdm_.messages;
    const AppSettings& s = fdm_.settings();
    // The sent page lists no pending row; its keys must not prune the ledger.
    if (fdm_.listPage() != DataModule::ListPage::Pending) return {};
    if (!ledgerReady_) {
        book_.ledger().ensureTable();
        const QString imported = book_.importUnmarkedFile(s.iniPath, ledgerOwner(), table);
        if (!imported.isEmpty()) OperatorPanel::current().showMessage(imported);
        ledgerReady_ = true;
    } else if (!book_.ledger().tableExists()) {
        // Dropped while we run: made again with what this process still knows,
        // before anything is sent, so no lost answer counts as a new row.
        book_.ledger().ensureTable();
        const int restored = book_.restoreKnown();
        OperatorPanel::current().showMessage(Texts::ledgerRecreated(restored));
    }
    QSet<QString> pending;
    for (int r = 0; r < list.recordCount(); ++r) {
        list.moveTo(r);
        if (list.asInteger(s.statusField) == 0) pending.insert(list.asString(s.keyField));
    }
    for (const DeliveryEntry& held :
         book_.load(table, DeliveryPolicy::fromSettings(s.iniPath), pending))
        reportHeld(held);
    numbers_.configure(s.iniPath);
    const QDateTime now = wallClock_();
    // Said once a jump: next tries set before it are brought back within their delay.
    if (lastPlanned_.isValid() && now < lastPlanned_.addSecs(-60))
        OperatorPanel::current().showMessage(Texts::clockMovedBack(lastPlanned_, now));
    lastPlanned_ = now;
    QList<Planned> marks, fresh, due;
    for (int r = 0; r < list.recordCount(); ++r) {
        list.moveTo(r);
        if (list.asInteger(s.statusField) != 0) continue;
        const QString key = list.asString(s.keyField);
        if (key.isEmpty()) {
            fresh << Planned{r, Verdict::New};
            continue;
        }
        if (unmarkedHere_.contains(key)) {
            marks << Planned{r, Verdict::Unmarked};
            continue;
        }
        const QString phone = list.asString(s.phoneField);
        const QString hash = DeliveryLedger::hashOf(phone, list.asString(s.messageField));
        const Verdict v = book_.classify(key, hash, now);
        if (v == Verdict::Unmarked) marks << Planned{r, v};
        if (v == Verdict::New) {
            if (const auto reason = numbers_.holdReason(key, phone)) {
                reportHeld(book_.holdUnsent(key, hash, *reason));
                continue;
            }
            fresh << Planned{r, v};
        }
        if (v == Verdict::Due) due << Planned{r, v};
        if (v == Verdict::Held) reportHeld(*book_.find(key));
    }
    return marks + fresh + due;
}

int SendCycle::rowLoop() {
    OperatorPanel& panel = OperatorPanel::current();
    const AppSettings& s = fdm_.settings();
    Dataset& list = fdm_.messages;
    Tally tally;
    Unreachable unreachable = Unreachable::None;
    try {
        const ProviderStep step = providerStepFor(s.providerSelector);
        // Sending nothing must not mark anything: the rows wait for a valid setting.
        if (!step) raiseError(Texts::unknownProvider(s.providerSelector));
        checkReady();
        const QList<Planned> order = plan(tableIdentity(s.tableName));
        RowContext row{fdm_, poster_, currentJobId(fdm_), {}, {}, {}};
        bool pauseDue = false;
        for (const Planned& planned : order) {
            list.moveTo(planned.row);
            if (planned.verdict == Verdict::Unmarked ? stopping() : stopRequested()) break;
            const QString key = list.asString(s.keyField);
            row.rowId = rowIdOf(list);
            if (planned.verdict == Verdict::Unmarked) {
                retryMark(key, row.rowId);
                continue;
            }
            row.phone = list.asString(s.phoneField);
            row.text = list.asString(s.messageField);
            if (key.isEmpty()) {
                reportKeyless(row);
                continue;
            }
            const DeliveryEntry* entry = book_.find(key);
            if (!tally.brakeFault.isEmpty() && entry && entry->lastError == tally.brakeFault)
                continue;
            // Between two requests, never after the last one.
            if (pauseDue) pause();
            if (stopping()) break;
            pauseDue = true;
            sayTextChanges(key, row.text);
            if (!sendRow(row, step, planned, key, tally)) break;
        }
    } catch (const std::exception& e) {
        unreachable = unreachableOf(e);
        panel.showMessage(Texts::providerError(e));
        repairColumnsAfter(e);
    }
    // A cycle that ended on an unreachable provider must not read as a success.
    QString status = Texts::stamp();
    if (unreachable != Unreachable::None)
        status += Texts::unreachableStatus(Texts::unreachableReason(unreachable));
    status += Texts::totalSent(tally.sent);
    if (!tally.refusedKeys.isEmpty()) status += Texts::refusedCount(int(tally.refusedKeys.size()));
    panel.setStatusText(status);
    return tally.sent;
}

// What the provider gets differs from the row's text: said, naming the row.
void SendCycle::sayTextChanges(const QString& key, const QString& text) {
    const AppSettings& s = fdm_.settings();
    OperatorPanel& panel = OperatorPanel::current();
    const bool formPost = s.providerSelector == u"3" && s.urlPostActive;
    if (const int dropped = formPost ? 0 : soap::droppedFromXml(text); dropped > 0)
        panel.showMessage(Texts::controlCharactersDropped(key, dropped));
    if (text.contains(QChar::ReplacementCharacter)) panel.showMessage(Texts::invalidText(key));
}

// The provider step, told to whoever watches calls as it begins and ends.
StepAnswer SendCycle::callProvider(ProviderStep step, RowContext& row, const QString& key) {
    if (!callWaiting_) return step(row);
    callWaiting_(key);
    const auto ended = qScopeGuard([this] { callWaiting_(QString()); });
    return step(row);
}

// One row through the ledger, the provider and the mark. Returns false when
// the loop must end.
bool SendCycle::sendRow(RowContext& row, ProviderStep step, const Planned& planned,
                        const QString& key, Tally& tally) {
    OperatorPanel& panel = OperatorPanel::current();
    // The write probe: a database that does not take this entry gets no send.
    try {
        book_.beginSend(key, DeliveryLedger::hashOf(row.phone, row.text));
    } catch (const std::exception& e) {
        panel.showMessage(Texts::ledgerRefused(key, errorText(e)));
        return false;
    }
    // Asked again once the entry is written: a holder frozen after the check
    // above finds another dispatcher took over, and one that takes over
    // meanwhile finds this entry and holds the row as an unknown outcome.
    if (stillHolds_ && !stillHolds_()) {
        try {
            book_.notSent(key);
        } catch (const std::exception&) {
            // The entry stays "sending": the row waits as an unknown outcome.
        }
        return false;
    }
    const Clock::time_point started = Clock::now();
    StepAnswer answer;
    try {
        answer = callProvider(step, row, key);
    } catch (const soap::SoapFault& fault) {
        return refuse(key, fault.message(), planned.verdict == Verdict::Due, tally);
    } catch (const std::exception& e) {
        if (!isOutcomeUnknown(e)) {
            try {
                book_.notSent(key);
            } catch (const std::exception&) {
                // The entry stays "sending": an unknown outcome, never resent at once.
            }
            throw;
        }
        const DeliveryEntry entry = book_.unknown(key, errorText(e));
        if (entry.state == State::Held)
            reportHeld(entry);
        else
            panel.showMessage(Texts::outcomeUnknown(key, errorText(e), entry.nextTry));
        return false;
    }
    const Clock::duration provider = Clock::now() - started;
    const bool marked = markSent(answer, row, key);
    tally.sameFaultRun = 0;
    tally.lastFault.clear();
    ++tally.sent;
    if (hooks_.rowDone) hooks_.rowDone({Clock::now() - started, provider});
    // A database that refused this mark would refuse the next ones too.
    return marked;
}

// A SOAP fault is this row's refusal: the row waits (or is held) and the loop
// goes on, unless the provider refuses everything alike.
bool SendCycle::refuse(const QString& key, const QString& fault, bool retried, Tally& tally) {
    OperatorPanel& panel = OperatorPanel::current();
    tally.refusedKeys.insert(key);
    tally.sameFaultRun = fault == tally.lastFault ? tally.sameFaultRun + 1 : 1;
    tally.lastFault = fault;
    const DeliveryEntry entry = book_.refused(key, fault);
    QString text;
    if (entry.state == State::Held) {
        heldReported_.insert(key);
        text = Texts::rowHeld(key, fault);
    } else {
        text = Texts::rowRefused(key, fault, entry.nextTry);
    }
    const bool brake = tally.sameFaultRun >= kSameFaultLimit;
    // New rows refused alike: the account is refused. Rows refused before:
    // only their kind waits, new rows still go.
    if (brake && !retried) {
        panel.showMessage(text + u'\n' + Texts::refusingEverything(kSameFaultLimit));
        return false;
    }
    if (brake) {
        tally.brakeFault = fault;
        text += u'\n' + Texts::refusingSameFault(kSameFaultLimit);
    }
    panel.showMessage(text);
    return true;
}

// The message is out: the answer, the mark and the ledger entry's end go in
// one transaction; when that fails, the entry says so and only the mark is
// retried.
bool SendCycle::markSent(const StepAnswer& answer, const RowContext& row, const QString& key) {
    try {
        storeAndMark(fdm_, answer, row.rowId, [&] { book_.settleInTransaction(key); });
        book_.forget(key);
        return true;
    } catch (const std::exception& e) {
        fdm_.messages.cancel();
        // The ledger first: a kill while anyone reads the message must not send the row again.
        QString unsaved;
        try {
            book_.notMarked(key, answer, errorText(e));
        } catch (const std::exception& again) {
            unmarkedHere_.insert(key, answer);
            unsaved = errorText(again);
        }
        OperatorPanel& panel = OperatorPanel::current();
        panel.showMessage(Texts::sentNotMarked(key, errorText(e)));
        if (!unsaved.isEmpty()) panel.showMessage(Texts::unmarkedNotSaved(key, unsaved));
        repairColumnsAfter(e);
        return false;
    }
}

// A column dropped while we run fails every mark until it is back: the
// column step runs again, and the next tick marks with it.
void SendCycle::repairColumnsAfter(const std::exception& failure) {
    static const QRegularExpression missing(
        QStringLiteral(
            "no such column|has no column named|Invalid column name|Field '.*' not found"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = errorText(failure);
    const QStringList columns = answerColumnNames();
    const auto names = [&](const QString& column) {
        return text.contains(column, Qt::CaseInsensitive);
    };
    if (!missing.match(text).hasMatch() || std::none_of(columns.begin(), columns.end(), names))
        return;
    const QString& table = fdm_.settings().tableName;
    try {
        addAnswerColumns(fdm_.db, table);
        fdm_.messages.close();
        OperatorPanel::current().showMessage(Texts::columnsRestored(table));
    } catch (const std::exception& e) {
        OperatorPanel::current().showMessage(Texts::columnsNotRestored(table, errorText(e)));
    }
}

// Already reported once; a mark that fails again stays quiet.
void SendCycle::retryMark(const QString& key, const QString& rowId) {
    const DeliveryEntry* entry = book_.find(key);
    const StepAnswer answer = unmarkedHere_.contains(key)
                                  ? unmarkedHere_.value(key)
                                  : DeliveryBook::answerFrom(entry ? entry->answer : QString());
    const bool inLedger = entry != nullptr;
    try {
        storeAndMark(fdm_, answer, rowId, [&] {
            if (inLedger) book_.settleInTransaction(key);
        });
        book_.forget(key);
        unmarkedHere_.remove(key);
        OperatorPanel::current().progress(Texts::markedLate(key));
    } catch (const std::exception&) {
        fdm_.messages.cancel();
    }
}

// Once per held row while the program runs.
void SendCycle::reportHeld(const DeliveryEntry& entry) {
    if (heldReported_.contains(entry.key)) return;
    heldReported_.insert(entry.key);
    OperatorPanel::current().showMessage(Texts::rowHeld(entry.key, entry.lastError));
}

// A row without a key could never be marked, so it would go out at every
// cycle: it is not sent, and said once.
void SendCycle::reportKeyless(const RowContext& row) {
    const QString fingerprint = row.phone + u'\n' + row.text;
    if (keylessReported_.contains(fingerprint)) return;
    keylessReported_.insert(fingerprint);
    OperatorPanel::current().showMessage(Texts::noKey(fdm_.settings().keyField, row.phone));
}

// Sleeps until the pause is over or a stop is requested (a stop click sets the
// request too): no wake-ups in between. The engine runs on its own thread, so
// nothing needs processing meanwhile.
void SendCycle::pause() const {
    if (!stopRequested()) waitForProcessStop(rowWait_);
}
