/*
 * Translates a running window from a language file's "Dictionary" section: each key is resolved,
 * in turn, to a tool tip, a component's caption or a dataset field's display label, and a Slot
 * pair of closures reads and writes that text. Before a file is applied, the texts replaced by the
 * previous file are written back from a hash kept as a property on the window, so each file starts
 * from Turkish. The same dictionary goes to TextCatalog, and relocalize is then called on the
 * window. ApplyLanguage ties this to Qt's own translation, held by a single static translator.
 */
#include "console/LanguageFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "console/UiTexts.h"
#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "settings/IniFile.h"
#include "store/DataModule.h"

namespace {
const QString kSection = QStringLiteral("Dictionary");
const QString kHintSuffix = QStringLiteral(".Hint");

// Searches every descendant, not only direct children, and takes the first in findChildren order
// whose object name matches in any letter case.
QObject* findComponent(QObject* window, const QString& name) {
    const auto children = window->findChildren<QObject*>();
    const auto it = std::find_if(children.begin(), children.end(), [&](QObject* o) {
        return o->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == children.end() ? nullptr : *it;
}

// One text a key reaches: read it, write it.
struct Slot {
    // Both closures hold raw pointers to their object, so a slot is used right after it is
    // resolved.
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// Tabs have no object name, so tab bars are matched by each tab's data; the first matching tab on
// any bar wins.
std::optional<Slot> tabBarSlot(QObject* window, const QString& name) {
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabData(i).toString().compare(name, Qt::CaseInsensitive) == 0)
                return Slot{[bar, i] { return bar->tabText(i); },
                            [bar, i](const QString& t) { bar->setTabText(i, t); }};
    return std::nullopt;
}

// A page of a tab widget is captioned by its tab.
std::optional<Slot> tabPageSlot(QObject* component) {
    auto* page = qobject_cast<QWidget*>(component);
    if (!page || !page->parentWidget()) return std::nullopt;
    // A tab widget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent.
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    if (!tabs || tabs->indexOf(page) < 0) return std::nullopt;
    // The index is looked up on each call, so a tab moved between the read and the write still
    // gets its own text.
    return Slot{[tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                [tabs, page](const QString& t) { tabs->setTabText(tabs->indexOf(page), t); }};
}

// The caption of anything else: its writable "text" or "title" property; a
// component whose text the program keeps setting names its idle text instead.
std::optional<Slot> propertySlot(QObject* component) {
    const QMetaObject* meta = component->metaObject();
    // The order is the preference: a writable QString idleText wins over text, and text wins over
    // title.
    for (const char* name : {"idleText", "text", "title"}) {
        const int at = meta->indexOfProperty(name);
        if (at < 0) continue;
        const QMetaProperty property = meta->property(at);
        if (!property.isWritable() || property.metaType().id() != QMetaType::QString) continue;
        return Slot{[component, property] { return property.read(component).toString(); },
                    [component, property](const QString& t) { property.write(component, t); }};
    }
    return std::nullopt;
}

// A component found on the window is never looked up in the data module; one
// without a text takes nothing.
std::optional<std::optional<Slot>> captionSlot(QObject* window, const QString& key) {
    // An empty outer result means nothing on the window matched and lets resolve go on to the data
    // module; an empty inner result means a component matched but has no text, which ends the
    // lookup.
    if (auto slot = tabBarSlot(window, key)) return slot;
    QObject* component = findComponent(window, key);
    if (!component) return std::nullopt;
    // An action's caption is its text, taken before the tab page and property checks.
    if (auto* action = qobject_cast<QAction*>(component))
        return std::optional<Slot>(Slot{[action] { return action->text(); },
                                        [action](const QString& t) { action->setText(t); }});
    if (auto slot = tabPageSlot(component)) return slot;
    return propertySlot(component);
}

std::optional<std::optional<Slot>> hintSlot(QObject* window, const QString& key) {
    // Example: "Button1.Hint" looks up the component "Button1"; a key without the suffix, or whose
    // component is missing, falls through to the caption lookup with the whole key.
    if (!key.endsWith(kHintSuffix, Qt::CaseInsensitive)) return std::nullopt;
    QObject* component = findComponent(window, key.chopped(kHintSuffix.size()));
    if (!component) return std::nullopt;
    if (auto* action = qobject_cast<QAction*>(component))
        return std::optional<Slot>(Slot{[action] { return action->toolTip(); },
                                        [action](const QString& t) { action->setToolTip(t); }});
    auto* widget = qobject_cast<QWidget*>(component);
    // A matched object that is neither an action nor a widget has no tool tip, and it ends the
    // lookup without a change.
    if (!widget) return std::optional<Slot>();
    return std::optional<Slot>(Slot{[widget] { return widget->toolTip(); },
                                    [widget](const QString& t) { widget->setToolTip(t); }});
}

// "<dataset><field>", the longest dataset name first so that tSMSJOBS... is not
// taken for a field of tSMS.
std::optional<Slot> fieldSlot(QList<Dataset*> datasets, const QString& key) {
    // The list is taken by value, so sorting leaves the caller's order alone; names of equal
    // length have no set order.
    std::sort(datasets.begin(), datasets.end(),
              [](Dataset* a, Dataset* b) { return a->name().size() > b->name().size(); });
    for (Dataset* d : datasets) {
        if (!key.startsWith(d->name(), Qt::CaseInsensitive)) continue;
        const QString field = key.mid(d->name().size());
        // An empty remainder or an unknown field lets a shorter dataset name try the same key.
        if (field.isEmpty() || !d->knowsField(field)) continue;
        return Slot{[d, field] { return d->displayLabel(field); },
                    [d, field](const QString& t) { d->setDisplayLabel(field, t); }};
    }
    return std::nullopt;
}

std::optional<Slot> resolve(QObject* window, const QList<Dataset*>& dataModule,
                            const QString& key) {
    // Tool tips first, then window captions, then field labels; a key found on the window never
    // reaches the data module, even when it has no text.
    if (auto slot = hintSlot(window, key)) return *slot;
    if (auto slot = captionSlot(window, key)) return *slot;
    return fieldSlot(dataModule, key);
}

// The path of the applied file, shared by apply, restore and appliedLanguageFile; empty means
// Turkish.
QString& appliedFile() {
    static QString path;
    return path;
}

// The texts a language file replaced, as they were before, kept on the window.
const char* const kOriginals = "telvoraTurkishTexts";

void restoreTurkish(QObject* window, const QList<Dataset*>& dataModule) {
    const QVariantHash originals = window->property(kOriginals).toHash();
    // Each saved original is written back through a freshly resolved slot, so a key that no longer
    // resolves is skipped.
    for (auto it = originals.begin(); it != originals.end(); ++it)
        if (auto slot = resolve(window, dataModule, it.key())) slot->set(it->toString());
    window->setProperty(kOriginals, QVariant());
    // The catalog is emptied before relocalize, so the program-set texts also return to Turkish.
    TextCatalog::clear();
    appliedFile().clear();
    relocalize(window);
}
}  // namespace

QString appliedLanguageFile() { return appliedFile(); }

QString languageDir() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Lang"));
}

QStringList languageNames(const QString& dir) {
    // ApplyLanguage treats this empty name as a return to Turkish; the files follow it, sorted by
    // name, with their extension dropped.
    QStringList names{QString()};
    const auto files = QDir(dir).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) names << file.completeBaseName();
    return names;
}

void applyLanguageFile(const QString& path, QObject* window, const QList<Dataset*>& dataModule) {
    if (!QFileInfo(path).isFile()) return;
    std::optional<IniFile> ini;
    try {
        // The file is read before anything changes, so a file that fails to load leaves the
        // current language in place and only shows the error.
        ini = IniFile::load(path);
    } catch (const std::exception& e) {
        OperatorPanel::current().showError(errorText(e));
        return;
    }
    // Restoring first makes the originals recorded below the Turkish texts rather than the
    // previous language's.
    restoreTurkish(window, dataModule);
    QHash<QString, QString> dictionary;
    const QStringList keys = ini->keys(kSection);
    for (const QString& key : keys)
        dictionary.insert(key, ini->value(kSection, key).value_or(QString()));
    TextCatalog::set(dictionary);
    appliedFile() = QFileInfo(path).absoluteFilePath();
    // Program-set texts are redone before the dictionary keys are applied, so a key naming the
    // same component sets the final text.
    relocalize(window);
    QVariantHash originals;
    for (const QString& key : keys) {
        const auto slot = resolve(window, dataModule, key);
        if (!slot) continue;
        // A key listed twice keeps the original read the first time, before its first replacement.
        if (!originals.contains(key)) originals.insert(key, slot->get());
        slot->set(dictionary.value(key));
    }
    // Kept on the window so restoreTurkish can undo exactly these keys.
    window->setProperty(kOriginals, originals);
}

QString qtLanguageCode(const QString& name) {
    // Other names are matched against QLocale's English language names, so "English" gives "en";
    // the C locale is skipped.
    if (name.isEmpty()) return QStringLiteral("tr");
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language, QLocale::ISO639Part1);
    }
    return {};
}

bool applyQtTranslation(const QString& code) {
    // One translator for the whole application: the previous one is removed and deleted first, so
    // at most one is installed.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // Qt's own texts are English by default.
    if (code.isEmpty() || code == u"en") return true;
    auto translator = std::make_unique<QTranslator>();
    // On failure the unique_ptr frees the translator, and none stays installed, which leaves Qt's
    // English texts.
    if (!translator->load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    return true;
}

void ApplyLanguage(const QString& name, QObject* window, DataModule& fdm, const QString& dir) {
    const QList<Dataset*> dataModule{&fdm.messages, &fdm.jobs, &fdm.preview};
    if (name.isEmpty()) {
        restoreTurkish(window, dataModule);
    } else {
        // Only a plain name picks a file in the folder.
        if (name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')) return;
        applyLanguageFile(QDir(dir).filePath(name + QStringLiteral(".lng")), window, dataModule);
    }
    // Qt follows the given name only while a language file is recorded as applied; otherwise its
    // code is "tr".
    applyQtTranslation(qtLanguageCode(appliedLanguageFile().isEmpty() ? QString() : name));
}
