#include <QCoreApplication>
#include <cstdio>

#include "app/Commands.h"
#include "app/HeadlessRun.h"
#include "app/Options.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = parseOptions(QCoreApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(error), qPrintable(usageText()));
        return 2;
    }
    if (options->command != Options::Command::Run) return runCommand(*options);
    if (!options->headless)
        std::printf("The operator window is not built yet; running headless (--headless).\n");
    return runHeadless(*options);
}
