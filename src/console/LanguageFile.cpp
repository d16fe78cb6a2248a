#include "console/LanguageFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "settings/IniFile.h"
#include "store/FDM.h"

namespace {
const QString kSection = QStringLiteral("Dictionary");
const QString kHintSuffix = QStringLiteral(".Hint");

QObject* findComponent(QObject* window, const QString& name) {
    const auto children = window->findChildren<QObject*>();
    const auto it = std::find_if(children.begin(), children.end(), [&](QObject* o) {
        return o->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == children.end() ? nullptr : *it;
}

// A page of a tab widget is captioned by its tab.
bool setTabCaption(QObject* component, const QString& text) {
    auto* page = qobject_cast<QWidget*>(component);
    if (!page || !page->parentWidget()) return false;
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    const int index = tabs ? tabs->indexOf(page) : -1;
    if (index < 0) return false;
    tabs->setTabText(index, text);
    return true;
}

// A tab of a tab bar is addressed by the name held in its tab data.
bool setTabBarCaption(QObject* window, const QString& name, const QString& text) {
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabData(i).toString().compare(name, Qt::CaseInsensitive) != 0) continue;
            bar->setTabText(i, text);
            return true;
        }
    }
    return false;
}

// The caption of anything else: its writable "text" or "title" property.
bool setTextProperty(QObject* component, const QString& text) {
    const QMetaObject* meta = component->metaObject();
    for (const char* name : {"text", "title"}) {
        const int at = meta->indexOfProperty(name);
        if (at < 0) continue;
        const QMetaProperty property = meta->property(at);
        if (property.isWritable() && property.metaType().id() == QMetaType::QString)
            return property.write(component, text);
    }
    return false;
}

bool setCaption(QObject* window, const QString& key, const QString& text) {
    if (setTabBarCaption(window, key, text)) return true;
    QObject* component = findComponent(window, key);
    if (!component) return false;
    if (auto* action = qobject_cast<QAction*>(component))
        action->setText(text);
    else if (!setTabCaption(component, text))
        setTextProperty(component, text);
    return true;  // found on the window: never looked up in the data module
}

bool setHint(QObject* window, const QString& key, const QString& text) {
    if (!key.endsWith(kHintSuffix, Qt::CaseInsensitive)) return false;
    QObject* component = findComponent(window, key.chopped(kHintSuffix.size()));
    if (auto* action = qobject_cast<QAction*>(component))
        action->setToolTip(text);
    else if (auto* widget = qobject_cast<QWidget*>(component))
        widget->setToolTip(text);
    return component != nullptr;
}

// "<dataset><field>", the longest dataset name first so that tSMSJOBS... is not
// taken for a field of tSMS.
void setFieldLabel(QList<Dataset*> datasets, const QString& key, const QString& text) {
    std::sort(datasets.begin(), datasets.end(),
              [](Dataset* a, Dataset* b) { return a->name().size() > b->name().size(); });
    for (Dataset* d : datasets) {
        if (!key.startsWith(d->name(), Qt::CaseInsensitive)) continue;
        const QString field = key.mid(d->name().size());
        if (field.isEmpty() || !d->knowsField(field)) continue;
        d->setDisplayLabel(field, text);
        return;
    }
}
}  // namespace

QString languageDir() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Lang"));
}

QStringList languageNames(const QString& dir) {
    QStringList names{QString()};
    const auto files = QDir(dir).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) names << file.completeBaseName();
    return names;
}

void applyLanguageFile(const QString& path, QObject* window, const QList<Dataset*>& dataModule) {
    if (!QFileInfo(path).isFile()) return;
    try {
        const IniFile ini = IniFile::load(path);
        for (const QString& key : ini.keys(kSection)) {
            const QString text = ini.value(kSection, key).value_or(QString());
            if (setHint(window, key, text) || setCaption(window, key, text)) continue;
            setFieldLabel(dataModule, key, text);
        }
    } catch (const std::exception& e) {
        OperatorPanel::current().showError(errorText(e));
    }
}

void ApplyLanguage(const QString& name, QObject* window, FDM& fdm, const QString& dir) {
    // Only a plain name picks a file in the folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return;
    applyLanguageFile(QDir(dir).filePath(name + QStringLiteral(".lng")), window,
                      {&fdm.tSMS, &fdm.tSMSJOBS, &fdm.q});
}
