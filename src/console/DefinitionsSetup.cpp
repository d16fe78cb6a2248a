/*
 * Puts the jobs editor opener, a guard on the definitions ribbon tab, an access-password command,
 * a skin picker with a daily-skin toggle and a language picker onto a main window's parts.
 * setUpDefinitions runs the three helpers in turn, and each one reads and writes settings through
 * the ini path of the data module's settings. The password command goes into grpTanimlar; the skin
 * widgets and then the language combo go into grpGorunum. The lambdas capture fdm by reference, so
 * the data module has to outlive the window's connections.
 */
#include "console/DefinitionsSetup.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QIcon>
#include <QSignalBlocker>
#include <QTabBar>
#include <memory>

#include "console/AccessGuard.h"
#include "console/AccessPasswordDialog.h"
#include "console/BarCombo.h"
#include "console/JobsEditor.h"
#include "console/LanguageFile.h"
#include "console/PasswordPrompt.h"
#include "console/Ribbon.h"
#include "console/RibbonGroup.h"
#include "console/Skins.h"
#include "console/WindowParts.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
const QString kDefinitionsTab = QStringLiteral("RTabTanimlar");
const QString kListTabSkin = QStringLiteral("LiquidSky");
const QString kRibbonScheme = QStringLiteral("Blue");

// The action is owned by the window, so it is deleted with it, and it is not placed anywhere; the
// caller adds it to a group. Its tool tip is its caption.
QAction* addCommand(const WindowParts& window, const char* name, const QString& caption,
                    bool checkable) {
    auto* action = new QAction(caption, window.window);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(caption);
    action->setCheckable(checkable);
    return action;
}

void setUpGuard(const WindowParts& window, DataModule& fdm) {
    auto guard = std::make_shared<AccessGuard>(fdm.settings().iniPath, window.window);
    // The shared_ptr keeps the guard alive as long as the tab-guard function holds it. Every page
    // other than kDefinitionsTab opens freely; that tab opens only when guard->mayOpen() returns
    // true.
    window.setRibbonTabGuard([ribbon = window.ribbon, guard](int index) {
        return ribbon->page(index)->objectName() != kDefinitionsTab || guard->mayOpen();
    });
    QAction* command =
        addCommand(window, "sbYetkiSifresi", PasswordTexts::kAccessPassword.turkishText(), false);
    command->setIcon(QIcon::fromTheme(QStringLiteral("dialog-password"),
                                      QIcon(QStringLiteral(":/icons/password.png"))));
    window.ribbonGroup(QStringLiteral("grpTanimlar"))->addAction(command, RibbonGroup::Size::Large);
    // Uses window.window as the context, so the connection ends when the window is destroyed.
    QObject::connect(command, &QAction::triggered, window.window, [parent = window.window, &fdm] {
        editAccessPassword(fdm.settings().iniPath, parent);
    });
}

void setUpSkins(const WindowParts& window, DataModule& fdm, RibbonGroup* group) {
    const QString iniPath = fdm.settings().iniPath;
    // The saved look is read for today's date; its skin and its daily flag set up both controls
    // below.
    const SavedLook look = savedLook(iniPath, QDate::currentDate());
    auto* skin = new SkinController(window.window);
    skin->setObjectName(QStringLiteral("Skin"));
    skin->setSkinName(look.skin);
    // The list tabs always get kListTabSkin, whatever skin was saved.
    applySkinTo(window.listTabs, kListTabSkin);
    // The designed start shows the ribbon in "Blue"; a skin read back reaches it too.
    applySkinTo(window.ribbon,
                look.skin == SkinController::kDefaultSkin ? kRibbonScheme : look.skin);
    // The ribbon's colour scheme follows the skin the controller reports.
    QObject::connect(skin, &SkinController::skinChanged, window.ribbon,
                     [ribbon = window.ribbon](const QString& name) { applySkinTo(ribbon, name); });

    auto* mnuSkins = new BarCombo(QStringLiteral("mnuSkins"), QStringLiteral("Tema"), 130);
    {
        // While the combo is filled and set to the current skin, it sends no currentTextChanged,
        // so startup does not count as a pick.
        const QSignalBlocker block(mnuSkins->combo());
        mnuSkins->combo()->addItems(skinNames());
        mnuSkins->combo()->setCurrentText(skin->skinName());
    }
    group->addWidget(mnuSkins);
    QObject::connect(
        mnuSkins->combo(), &QComboBox::currentTextChanged, skin,
        [skin, iniPath](const QString& text) { mnuSkinsChange(*skin, iniPath, text); });

    QAction* cbTema = addCommand(window, "cbTema", QStringLiteral("Her Gün Yeni Bir Tema"), true);
    // The check state is set before the toggled connection exists, so restoring it does not call
    // cbTemaClick.
    cbTema->setChecked(look.daily);
    group->addAction(cbTema, RibbonGroup::Size::Small);
    // Pressed down, today's skin shows at once and a new one every day.
    QObject::connect(cbTema, &QAction::toggled, window.window, [iniPath, mnuSkins](bool down) {
        cbTemaClick(iniPath, down);
        // Changing the combo's text fires the currentTextChanged connection above, so today's skin
        // goes through mnuSkinsChange like an operator's pick. Unchecking leaves the current skin
        // as it is.
        if (down) mnuSkins->combo()->setCurrentText(skinOfTheDay(QDate::currentDate()));
    });
}

void setUpLanguage(const WindowParts& window, DataModule& fdm, RibbonGroup* group) {
    auto* mnuLang = new BarCombo(QStringLiteral("mnuLang"), QStringLiteral("Lang "), 130);
    {
        const QSignalBlocker block(mnuLang->combo());
        mnuLang->combo()->addItems(languageNames(languageDir()));
    }
    group->addWidget(mnuLang);
    const QString iniPath = fdm.settings().iniPath;
    // The language chosen last, read back before anything is shown.
    const QString saved =
        peekSetting(iniPath, Keys::Language.section.toString(), Keys::Language.key.toString());
    // A saved name counts only if it is non-empty and is still in the combo. For example, a name
    // whose entry is no longer among languageNames falls back to an empty name.
    const bool known = !saved.isEmpty() && mnuLang->combo()->findText(saved) >= 0;
    {
        const QSignalBlocker block(mnuLang->combo());
        mnuLang->combo()->setCurrentText(known ? saved : QString());
    }
    // Called directly because the blocked setCurrentText did not fire the handler below.
    ApplyLanguage(known ? saved : QString(), window.window, fdm);
    QObject::connect(mnuLang->combo(), &QComboBox::currentTextChanged, window.window,
                     [parent = window.window, &fdm, iniPath](const QString& name) {
                         ApplyLanguage(name, parent, fdm);
                         // From here on, each pick is applied first and then stored under
                         // Keys::Language.
                         writeSetting(iniPath, Keys::Language, name);
                     });
}
}  // namespace

void setUpDefinitions(const WindowParts& window, DataModule& fdm) {
    window.setJobsEditor([parent = window.window, &fdm] { openJobsEditor(fdm, parent); });
    setUpGuard(window, fdm);
    RibbonGroup* view = window.ribbonGroup(QStringLiteral("grpGorunum"));
    // The skin widgets are added to the view group before the language combo.
    setUpSkins(window, fdm, view);
    setUpLanguage(window, fdm, view);
}
