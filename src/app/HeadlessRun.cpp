#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "app/ForeignOwner.h"
#include "app/ServiceStatus.h"
#include "app/StopDeadline.h"
#include "app/Watchdog.h"
#include "core/Errors.h"
#include "core/HeadlessPanel.h"
#include "core/StopRequest.h"
#include "engine/Engine.h"
#include "engine/Texts.h"
#include "gateways/GatewayRegistry.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "store/FDM.h"

namespace {
// How long an orderly stop may take before the process ends anyway.
constexpr std::chrono::seconds kStopGrace{5};

// Seen by the pause between rows and by a provider call waiting for its answer.
void onSignal(int) { requestProcessStop(); }

// The show step with sending switched on. A bad interval is reported and the
// engine keeps 5000 ms; without a window nobody could switch sending on later.
void showStep(Engine& engine, OperatorPanel& panel) {
    try {
        engine.FormShow(true);
    } catch (const std::exception& e) {
        panel.showError(errorText(e));
        panel.showMessage(QStringLiteral("\"Veritabanı Kontral Aralığı (Sn)\" bir tam sayı değil; "
                                         "gönderim %1 ms aralıkla çalışıyor.")
                              .arg(engine.timer().interval()));
        engine.setSendingOn(true);
        engine.btnTaramaClick();
    }
    if (engine.timer().interval() <= 0)
        panel.showMessage(
            QStringLiteral("\"Veritabanı Kontral Aralığı (Sn)\" 0 veya daha küçük: "
                           "gönderim açık görünür ama hiç çalışmaz."));
}
}  // namespace

int runHeadless(const Options& options) {
    // Installed first, so a stop request during start-up is not lost.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Destroyed last: the engine's own clean-up may wait on the database too.
    const StopDeadline deadline(kStopGrace);
    HeadlessPanel panel;
    ScopedOperatorPanel scope(panel);
    panel.progress(QStringLiteral("%1 başlıyor (başsız kip)").arg(applicationTitle()));

    const QString iniPath = settingsFile(options);
    // Said, not counted as an error: root may look at the service's settings.
    if (const QString note = foreignOwnerNote(iniPath); !note.isEmpty()) panel.progress(note);
    FDM fdm(iniPath);
    try {
        fdm.DataModuleCreate();
    } catch (const std::exception& e) {
        panel.showError(errorText(e));
    }
    loadServiceAddresses(iniPath);
    // The show step's keys, read here too so that a first start refused for
    // missing credentials still leaves the complete template.
    for (const SettingKey* key : {&Keys::TimerInterval, &Keys::AutoStart})
        readSetting(iniPath, *key);
    const AppSettings& s = fdm.settings();
    if (s.userName.isEmpty() || s.password.isEmpty()) {
        panel.showError(Texts::kCredentialsMissing);
        return 2;
    }

    Engine engine(fdm);
    QString shownState = engine.progressText();
    QObject::connect(&engine, &Engine::sendingStateChanged, [&] {
        if (engine.progressText() == shownState) return;
        shownState = engine.progressText();
        panel.progress(shownState);
    });
    QObject::connect(&engine, &Engine::intervalLabelChanged,
                     [&](const QString& label) { panel.progress(label); });
    // Checked whenever events are processed, between rows too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!processStopRequested()) return;
        watch.stop();
        engine.requestStop();
        QCoreApplication::quit();
    });
    watch.start(100);
    // Connected after the engine's own tick, so it sees the tick's outcome.
    ServiceStatus service(fdm, engine, panel);
    // The watchdog lives on the engine's thread (this one, for now).
    Watchdog watchdog;
    watchdog.start();
    engine.cycle().setRowDone([&](const SendCycle::RowTiming&) {
        service.rowSent();
        Watchdog::kick();
    });
    QObject::connect(&engine.timer(), &SendTimer::timeout, [&] { service.tickDone(); });
    showStep(engine, panel);
    service.ready(service.statusLine());
    if (options.once) {
        engine.runTick();
        service.tickDone();
        return panel.sawError() ? 1 : 0;
    }
    QCoreApplication::exec();
    service.stopping();
    panel.progress(QStringLiteral("Durduruldu"));
    return 0;
}
