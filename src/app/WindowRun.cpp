#include "app/WindowRun.h"

#include <QApplication>
#include <QSessionManager>
#include <cstdlib>

#include "app/StopSignals.h"
#include "app/WindowModule.h"
#include "console/MainWindow.h"
#include "engine/EngineThread.h"
#include "store/DataModule.h"

int runWindow(const Options& options) {
    // First, so a stop during start-up is not lost.
    StopSignals stopSignals;
    const QString iniPath = settingsFile(options);
    DataModule fdm(iniPath);  // the window's own lists and connection
    EngineThread engine;
    MainWindow window(fdm, engine);
    QObject::connect(&engine, &EngineThread::started, &window, &MainWindow::engineStarted);
    // A signal or the end of the desktop session ends the program as a service ends.
    QObject::connect(&stopSignals, &StopSignals::received, &window, &MainWindow::shutDown);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.shutDown(); });
    window.show();
    engine.start({iniPath, false, false, false, {}});
    const int status = QApplication::exec();
    // An engine still in a call that ignores the stop (a database that never
    // answers) is not waited for: what it did stands as after a crash.
    if (!engine.shutdown(std::chrono::milliseconds(500))) std::_Exit(status);
    return status;
}

extern "C" __attribute__((visibility("default"))) int telvoraRunWindow(int* argc, char** argv,
                                                                       const Options* options) {
    QApplication app(*argc, argv);
    return runWindow(*options);
}
