#include "engine/SendCycle.h"

#include <QCryptographicHash>
#include <QThread>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/StopRequest.h"
#include "engine/Jobs.h"
#include "engine/Marking.h"
#include "engine/SendTimer.h"
#include "engine/Texts.h"
#include "gateways/soap/SoapErrors.h"
#include "store/DispatcherLock.h"
#include "store/FDM.h"
#include "store/Identifiers.h"

namespace {
// Three rows in a row refused with the same text: the provider refuses
// everything (a wrong password, no credit), so the account is not hammered.
constexpr int kSameFaultLimit = 3;

using Clock = std::chrono::steady_clock;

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
};

SendCycle::SendCycle(FDM& fdm, FormPoster& poster, Hooks hooks)
    : fdm_(fdm), poster_(poster), hooks_(std::move(hooks)) {}

int SendCycle::LBAktarClick() {
    RunSmsJobs(fdm_);
    fdm_.tSMS.close();
    fdm_.tSMS.open();
    OperatorPanel& panel = OperatorPanel::current();
    if (fdm_.tSMS.recordCount() == 0) {
        panel.setStatusText(Texts::stamp() + Texts::kNothingToSend);
        return 0;
    }
    hooks_.timer->setEnabled(false);
    const int count = rowLoop();
    hooks_.timer->setEnabled(hooks_.sendingOn());
    return count;
}

bool SendCycle::stopping() const { return !hooks_.sendingOn() || processStopRequested(); }

// Everything a row's mark needs is checked before the first message goes out.
void SendCycle::checkReady() const {
    const AppSettings& s = fdm_.settings();
    if (!s.dateField.isEmpty()) requireIdentifier(s.dateField, QStringLiteral("tarih alanı"));
    checkMarkingReady(fdm_);
    for (const QString& field : {s.statusField, s.phoneField, s.messageField, s.keyField})
        if (!fdm_.tSMS.hasField(field))
            RaiseError(QStringLiteral("%1: Field '%2' not found").arg(fdm_.tSMS.name(), field));
}

int SendCycle::rowLoop() {
    OperatorPanel& panel = OperatorPanel::current();
    const AppSettings& s = fdm_.settings();
    Dataset& list = fdm_.tSMS;
    Tally tally;
    try {
        const ProviderStep step = providerStepFor(s.providerSelector);
        // Sending nothing must not mark anything: the rows wait for a valid setting.
        if (!step) RaiseError(Texts::unknownProvider(s.providerSelector));
        checkReady();
        RowContext row{fdm_, poster_, currentJobId(fdm_), {}, {}, {}};
        for (const int at : walkOrder()) {
            list.moveTo(at);
            if (stopping()) break;
            const QString key = list.asString(s.keyField);
            if (list.asInteger(s.statusField) != 0) {
                forget(key);  // marked meanwhile, by us or by hand
                continue;
            }
            row.rowId = rowIdOf(list);
            if (unmarked().contains(key)) {
                retryMark(key, row.rowId);
                continue;
            }
            row.phone = list.asString(s.phoneField);
            row.text = list.asString(s.messageField);
            if (key.isEmpty()) {
                reportKeyless(row);
                continue;
            }
            if (!sendRow(row, step, key, tally)) break;
        }
    } catch (const std::exception& e) {
        panel.showMessage(errorText(e));
    }
    refused_ = tally.refusedKeys;
    QString status = Texts::stamp() + Texts::totalSent(tally.sent);
    if (!tally.refusedKeys.isEmpty()) status += Texts::refusedCount(int(tally.refusedKeys.size()));
    panel.setStatusText(status);
    return tally.sent;
}

// One pending row through the provider and the mark. A SOAP fault is this
// row's refusal: it is shown, the row stays pending and the loop goes on.
// Returns false when the loop must end.
bool SendCycle::sendRow(RowContext& row, ProviderStep step, const QString& key, Tally& tally) {
    OperatorPanel& panel = OperatorPanel::current();
    const Clock::time_point started = Clock::now();
    StepAnswer answer;
    try {
        answer = step(row);
    } catch (const soap::SoapFault& fault) {
        tally.refusedKeys.insert(key);
        tally.sameFaultRun = fault.message() == tally.lastFault ? tally.sameFaultRun + 1 : 1;
        tally.lastFault = fault.message();
        QString text = Texts::rowRefused(key, fault.message());
        const bool giveUp = tally.sameFaultRun >= kSameFaultLimit;
        if (giveUp) text += u'\n' + Texts::refusingEverything(kSameFaultLimit);
        panel.showMessage(text);
        return !giveUp;
    }
    const Clock::duration provider = Clock::now() - started;
    const bool marked = markSent(answer, row, key);
    tally.sameFaultRun = 0;
    tally.lastFault.clear();
    panel.repaint();
    ++tally.sent;
    panel.processEvents();
    if (hooks_.rowDone) hooks_.rowDone({Clock::now() - started, provider});
    // A database that refused this mark would refuse the next ones too.
    if (!marked) return false;
    pause();
    return true;
}

// The message is out: a failed write must not let it go out again.
bool SendCycle::markSent(const StepAnswer& answer, const RowContext& row, const QString& key) {
    try {
        storeAndMark(fdm_, answer, row.rowId);
        return true;
    } catch (const std::exception& e) {
        fdm_.tSMS.cancel();
        OperatorPanel::current().showMessage(Texts::sentNotMarked(key, errorText(e)));
        remember(key, answer);
        return false;
    }
}

// Made at the first cycle, when the connection string is known: the file
// belongs to this database and message table only.
UnmarkedRows& SendCycle::unmarked() {
    if (!unmarked_) {
        const AppSettings& s = fdm_.settings();
        const QByteArray owner =
            QCryptographicHash::hash(
                (s.connectionString + u'\n' + tableIdentity(s.tableName)).toUtf8(),
                QCryptographicHash::Sha256)
                .toHex();
        unmarked_.emplace(unmarkedRowsPath(s.iniPath), QString::fromLatin1(owner));
    }
    return *unmarked_;
}

void SendCycle::remember(const QString& key, const StepAnswer& answer) {
    try {
        unmarked().add(key, answer);
    } catch (const std::exception& e) {
        OperatorPanel::current().showMessage(Texts::unmarkedNotSaved(errorText(e)));
    }
}

void SendCycle::forget(const QString& key) {
    if (!unmarked().contains(key)) return;
    try {
        unmarked().remove(key);
    } catch (const std::exception& e) {
        OperatorPanel::current().showMessage(errorText(e));
    }
}

// Rows the provider refused at the last cycle go last, so a few undeliverable
// rows at the head of the list cannot hold up the others for good.
QList<int> SendCycle::walkOrder() const {
    const Dataset& list = fdm_.tSMS;
    const int key = list.fieldIndex(fdm_.settings().keyField);
    QList<int> first;
    QList<int> last;
    for (int r = 0; r < list.recordCount(); ++r)
        (refused_.contains(list.valueAt(r, key).toString()) ? last : first) << r;
    return first + last;
}

// Already reported once; a mark that fails again stays quiet.
void SendCycle::retryMark(const QString& key, const QString& rowId) {
    try {
        storeAndMark(fdm_, unmarked().answer(key), rowId);
        OperatorPanel::current().progress(Texts::markedLate(key));
        forget(key);
    } catch (const std::exception&) {
        fdm_.tSMS.cancel();
    }
}

// A row without a key could never be marked, so it would go out at every
// cycle: it is not sent, and said once.
void SendCycle::reportKeyless(const RowContext& row) {
    const QString fingerprint = row.phone + u'\n' + row.text;
    if (keylessReported_.contains(fingerprint)) return;
    keylessReported_.insert(fingerprint);
    OperatorPanel::current().showMessage(Texts::noKey(fdm_.settings().keyField, row.phone));
}

// Ends early when sending goes off or a stop is requested.
void SendCycle::pause() const {
    const Clock::time_point until = Clock::now() + rowWait_;
    while (!stopping()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return;
        QThread::msleep(std::min<qint64>(left.count(), 20));
        // The window stays responsive; the timer is off, so no tick can start.
        OperatorPanel::current().processEvents();
    }
}
