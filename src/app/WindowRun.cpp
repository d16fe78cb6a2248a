#include "app/WindowRun.h"

#include <QApplication>

#include "console/FMain.h"
#include "console/MessageBox.h"
#include "core/Errors.h"
#include "engine/Engine.h"
#include "gateways/GatewayRegistry.h"
#include "store/FDM.h"

int runWindow(const Options& options) {
    const QString iniPath = settingsFile(options);
    FDM fdm(iniPath);
    try {
        fdm.DataModuleCreate();
    } catch (const std::exception& e) {
        // As in headless mode: the step is reported and start-up goes on.
        MessageBox::error(nullptr, applicationTitle(), standardErrorText(errorText(e)));
    }
    loadServiceAddresses(iniPath);
    Engine engine(fdm);
    FMain window(fdm, engine);
    window.show();
    return QApplication::exec();
}
