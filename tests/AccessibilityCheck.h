#pragma once

#include <QAccessible>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <algorithm>

// Walks the accessibility tree of a window as a screen reader sees it and lists
// every control one can act on whose name says nothing (empty, or glyphs only).
namespace AccessibilityCheck {
inline bool actsOn(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Table:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

inline bool saysSomething(const QString& name) {
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
}

inline QString describe(QAccessibleInterface* iface) {
    const QObject* o = iface->object();
    return QStringLiteral("%1 %2 (role %3, name \"%4\")")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
             o ? o->objectName() : QString())
        .arg(int(iface->role()))
        .arg(iface->text(QAccessible::Name));
}

inline void walk(QAccessibleInterface* iface, QStringList& unnamed, int depth, int& seen) {
    if (!iface || depth > 60) return;
    if (actsOn(iface->role())) {
        ++seen;
        if (!saysSomething(iface->text(QAccessible::Name))) unnamed << describe(iface);
    }
    // A table's cells are its data; its header names come from the model.
    if (iface->role() == QAccessible::Table) return;
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), unnamed, depth + 1, seen);
}

// The controls without a name; `seen` counts the controls looked at.
inline QStringList unnamedControls(QWidget* window, int* seen = nullptr) {
    QStringList unnamed;
    int count = 0;
    walk(QAccessible::queryAccessibleInterface(window), unnamed, 0, count);
    if (seen) *seen = count;
    return unnamed;
}
// Every name met on a screen reader's walk from the window, with the objects
// they belong to (a table's cells left out, as above).
inline void collect(QAccessibleInterface* iface, QList<QPair<const QObject*, QString>>& found,
                    int depth) {
    if (!iface || depth > 60) return;
    found.append({iface->object(), iface->text(QAccessible::Name)});
    if (iface->role() == QAccessible::Table) return;
    for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), found, depth + 1);
}

inline QList<QPair<const QObject*, QString>> namedObjects(QWidget* window) {
    QList<QPair<const QObject*, QString>> found;
    collect(QAccessible::queryAccessibleInterface(window), found, 0);
    return found;
}
}  // namespace AccessibilityCheck
