#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <optional>

#include "app/ForeignOwner.h"
#include "app/ServiceStatus.h"
#include "app/StopDeadline.h"
#include "app/StopSignals.h"
#include "app/Watchdog.h"
#include "core/Errors.h"
#include "core/HeadlessPanel.h"
#include "core/TextCatalog.h"
#include "engine/Engine.h"
#include "engine/EngineThread.h"
#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/ListQuery.h"

namespace {
// A provider call in flight gets its grace to answer; the rest of the stop is quick.
constexpr std::chrono::milliseconds kStopWait{4500};
// How long an orderly stop may take before the process ends anyway.
constexpr std::chrono::seconds kStopGrace{5};

void showReport(HeadlessPanel& panel, ReportKind kind, const QString& text) {
    switch (kind) {
        case ReportKind::Status:
            panel.setStatusText(text);
            break;
        case ReportKind::Progress:
            panel.progress(text);
            break;
        case ReportKind::Message:
            panel.showMessage(text);
            break;
        case ReportKind::Error:
            panel.showError(text);
            break;
    }
}

// The state's text and the interval's label, each printed when it changes.
void followState(const EngineThread& engine, HeadlessPanel& panel) {
    auto shown = std::make_shared<std::optional<EngineState>>();
    QObject::connect(&engine, &EngineThread::stateChanged, &engine,
                     [&panel, shown](const EngineState& s) {
                         if (!*shown || s.intervalLabel != (*shown)->intervalLabel)
                             panel.progress(s.intervalLabel.text());
                         if (!*shown || s.progressText != (*shown)->progressText)
                             panel.progress(s.progressText.text());
                         *shown = s;
                     });
}
// Today's sends so far, so a restart does not start the service's figure
// at 0; -1 when the database cannot tell.
int sendsToday(DataModule& dm) {
    // Start-up could not connect: no second wait for a server that is down.
    if (!dm.db.isOpen()) return -1;
    try {
        const ListQuery::Statement st =
            ListQuery::sendsOn(dm.db.dialect(), dm.settings(), QDate::currentDate());
        if (st.sql.isEmpty()) return -1;
        QSqlQuery query = selectReadable(dm.db, st.sql, st.values);
        int n = 0;
        while (query.next()) ++n;
        return n;
    } catch (const std::exception&) {
        return -1;  // the first tick says what is wrong with the database
    }
}
}  // namespace

int runHeadless(const Options& options) {
    // First, so a stop during start-up is not lost.
    StopSignals stopSignals;
    // Destroyed last: the engine's own clean-up may wait on the database too.
    const StopDeadline deadline(kStopGrace);
    HeadlessPanel panel;
    panel.progress(
        tx(u"Text.HeadlessStarting", u"%1 başlıyor (başsız kip)").arg(applicationTitle()));
    const QString iniPath = settingsFile(options);
    // Said, not counted as an error: root may look at the service's settings.
    if (const QString note = foreignOwnerNote(iniPath); !note.isEmpty()) panel.progress(note);

    EngineThread engine;
    ServiceStatus service(panel);
    int exitCode = 0;
    QObject::connect(&engine, &EngineThread::report, &engine,
                     [&](ReportKind kind, const QString& text) { showReport(panel, kind, text); });
    QObject::connect(&engine, &EngineThread::commandFailed, &engine,
                     [&](const QString& text) { panel.showError(text); });
    followState(engine, panel);
    QObject::connect(&engine, &EngineThread::started, &engine, [&](bool ok, int pending) {
        if (!ok) {
            exitCode = 2;
            QCoreApplication::quit();
            return;
        }
        service.ready(pending);
        if (options.once) engine.runTick();
    });
    QObject::connect(&engine, &EngineThread::tickFinished, &engine,
                     [&](bool, int pending, int sent) {
                         service.tickDone(pending, sent, engine.state().standby);
                         if (options.once) QCoreApplication::quit();
                     });
    QObject::connect(&stopSignals, &StopSignals::received, &engine, [&] {
        if (!options.once) QCoreApplication::quit();
    });
    // The watchdog lives on the engine's thread: a dispatcher stuck anywhere stops it.
    const auto prepare = [&service](Engine& e, DataModule& dm) {
        (new Watchdog(&e))->start();
        // Queued before `started`, so READY already carries it.
        QMetaObject::invokeMethod(qApp, [&service, n = sendsToday(dm)] {
            if (n >= 0) service.countedBefore(n);
        });
    };
    engine.start({iniPath, true, options.once, true, prepare});
    QCoreApplication::exec();

    if (exitCode == 0 && !options.once) service.stopping();
    engine.shutdown(kStopWait);
    // What the engine said while it ended is printed before the last line.
    QCoreApplication::sendPostedEvents();
    if (exitCode != 0) return exitCode;
    if (options.once) return panel.sawError() ? 1 : 0;
    panel.progress(QStringLiteral("Durduruldu"));
    return 0;
}
