#include "engine/SendCycle.h"

#include <QThread>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "engine/Jobs.h"
#include "engine/Marking.h"
#include "engine/ProviderStep.h"
#include "engine/SendTimer.h"
#include "engine/Texts.h"
#include "store/FDM.h"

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
    panel.setStatusText(Texts::stamp() + Texts::totalSent(count));
    hooks_.timer->setEnabled(hooks_.sendingOn());
    return count;
}

int SendCycle::rowLoop() {
    OperatorPanel& panel = OperatorPanel::current();
    const AppSettings& s = fdm_.settings();
    Dataset& list = fdm_.tSMS;
    int count = 0;
    try {
        const ProviderStep step = providerStepFor(s.providerSelector);
        // Sending nothing must not mark anything: the rows wait for a valid setting.
        if (!step) RaiseError(Texts::unknownProvider(s.providerSelector));
        RowContext row{fdm_, poster_, currentJobId(fdm_), {}, {}};
        using Clock = std::chrono::steady_clock;
        for (list.first(); !list.eof(); list.next()) {
            if (!hooks_.sendingOn()) break;
            if (list.asInteger(s.statusField) != 0) continue;
            const Clock::time_point started = Clock::now();
            row.phone = list.asString(s.phoneField);
            row.text = list.asString(s.messageField);
            const Clock::time_point stepStarted = Clock::now();
            step(row);
            const Clock::duration provider = Clock::now() - stepStarted;
            markRowSent(fdm_);
            panel.repaint();
            ++count;
            panel.processEvents();
            if (hooks_.rowDone) hooks_.rowDone({Clock::now() - started, provider});
            if (rowWait_.count() > 0) QThread::msleep(rowWait_.count());
        }
    } catch (const std::exception& e) {
        panel.showMessage(errorText(e));
    }
    return count;
}
