/*
 * Parses the command line, then picks a run mode. Commands and the headless run get a core
 * application here. The window run needs a display and is handed to the loadable window module.
 */
#include <QCoreApplication>
#include <cstdio>

#include "app/Commands.h"
#include "app/HeadlessRun.h"
#include "app/Options.h"
#include "app/WindowModule.h"
#include "core/LocalZone.h"

int main(int argc, char* argv[]) {
    // Here, while this is the only thread: it changes the environment.
    pinLocalZone();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = parseOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(error), qPrintable(usageText()));
        return 2;
    }
    if (options->command != Options::Command::Run || options->headless) {
        QCoreApplication app(argc, argv);
        return options->headless ? runHeadless(*options) : runCommand(*options);
    }
    // Bad options and a window run with no display both end with status 2 before any window
    // library is loaded.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "No display for the window (DISPLAY is not set); use --headless.\n");
        return 2;
    }
    return runWindowModule(argc, argv, *options);
}
