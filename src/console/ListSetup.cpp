/*
 * Sets up the message grid once its model exists. It gives the grid and tab bar their accessible
 * names and takes the stretched message column and phone column from settings. It also installs
 * the before-post phone check and a layout store.
 */
#include "console/ListSetup.h"

#include <QTabBar>

#include "console/GridView.h"
#include "console/ListEdits.h"
#include "console/WindowParts.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
// What a screen reader says of the list and its tabs.
constexpr TextDef kListName{u"Text.ListName", u"Mesaj listesi"};
constexpr TextDef kTabsName{u"Text.ListTabsName", u"Liste"};
}  // namespace

void setUpMessageList(const WindowParts& window, DataModule& fdm) {
    GridView* grid = window.grid;
    grid->setAccessibleName(kListName.text());
    window.listTabs->setAccessibleName(kTabsName.text());
    const AppSettings& settings = fdm.settings();
    grid->setStretchField(settings.messageField);
    grid->setPhoneField(settings.phoneField);
    refuseRowsWithoutPhone(*window.listModel, settings);
    // The callback picks the key from the current list page, so the pending and sent tabs keep
    // separate layouts.
    grid->setLayoutStore(settings.iniPath, [&fdm] {
        return fdm.listPage() == DataModule::ListPage::Pending ? Keys::ListLayoutPending
                                                               : Keys::ListLayoutSent;
    });
}
