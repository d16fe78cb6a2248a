#include "console/ListSetup.h"

#include <QTabBar>

#include "console/FMain.h"
#include "console/GridView.h"
#include "console/ListEdits.h"
#include "settings/Settings.h"
#include "store/FDM.h"

void setUpMessageList(FMain& window, FDM& fdm) {
    GridView* grid = window.grid();
    grid->setAccessibleName(QStringLiteral("Mesaj listesi"));
    window.tabDurum()->setAccessibleName(QStringLiteral("Liste"));
    const AppSettings& settings = fdm.settings();
    grid->setStretchField(settings.messageField);
    grid->setPhoneField(settings.phoneField);
    refuseRowsWithoutPhone(*window.listModel(), settings);
    grid->setLayoutStore(settings.iniPath, [&fdm] {
        return fdm.listPage() == FDM::ListPage::Pending ? Keys::ListLayoutPending
                                                        : Keys::ListLayoutSent;
    });
}
