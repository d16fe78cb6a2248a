#include "console/ListSetup.h"

#include <QTabBar>

#include "console/GridView.h"
#include "console/ListEdits.h"
#include "console/WindowParts.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

void setUpMessageList(const WindowParts& window, DataModule& fdm) {
    GridView* grid = window.grid;
    grid->setAccessibleName(QStringLiteral("Mesaj listesi"));
    window.listTabs->setAccessibleName(QStringLiteral("Liste"));
    const AppSettings& settings = fdm.settings();
    grid->setStretchField(settings.messageField);
    grid->setPhoneField(settings.phoneField);
    refuseRowsWithoutPhone(*window.listModel, settings);
    grid->setLayoutStore(settings.iniPath, [&fdm] {
        return fdm.listPage() == DataModule::ListPage::Pending ? Keys::ListLayoutPending
                                                               : Keys::ListLayoutSent;
    });
}
