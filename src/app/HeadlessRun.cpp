#include "app/HeadlessRun.h"

#include "core/Errors.h"
#include "core/HeadlessPanel.h"
#include "settings/AppSettings.h"
#include "store/FDM.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

QString iniPathFor(const Options& options) {
    return options.settingsPath.isEmpty() ? defaultIniPath()
                                          : QFileInfo(options.settingsPath).absoluteFilePath();
}
}  // namespace

int runHeadless(const Options& options) {
    HeadlessPanel panel;
    ScopedOperatorPanel scope(panel);
    panel.progress(QStringLiteral("%1 başlıyor (başsız kip)").arg(applicationTitle()));

    FDM fdm(iniPathFor(options));
    try {
        fdm.DataModuleCreate();
    } catch (const std::exception& e) {
        panel.showError(errorText(e));
    }
    if (options.once) return panel.sawError() ? 1 : 0;

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopRequested) QCoreApplication::quit();
    });
    watch.start(100);
    const int status = QCoreApplication::exec();
    panel.progress(QStringLiteral("Durduruldu"));
    return status;
}
