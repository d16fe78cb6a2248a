/*
 * Stores each localized text on its component as a dynamic property holding the key, the Turkish
 * text and the args, and writes it through an action's setText or any "text" property. relocalize
 * later walks the tree, rebuilds every stored text in the current language and refreshes item
 * views.
 */
#include "console/UiTexts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QMetaProperty>
#include <QWidget>

namespace {
const char* const kTextProperty = "telvoraText";
const char* const kToolTipProperty = "telvoraToolTip";

// As kept on a component: the key, the Turkish text, then the args.
QStringList kept(const ShownText& text) {
    return QStringList{text.def.key.toString(), text.def.turkishText()} + text.args;
}

// Rebuilds a text from its stored list; anything shorter than key plus Turkish text, such as an
// unset or non-list property, yields an empty string.
QString shown(const QVariant& kept) {
    const QStringList parts = kept.toStringList();
    if (parts.size() < 2) return {};
    return TextDef{parts[0], parts[1]}.text(parts.mid(2));
}

void writeText(QObject* component, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
        return;
    }
    const QMetaObject* meta = component->metaObject();
    // An object with no "text" property keeps the stored text but shows nothing.
    const int at = meta->indexOfProperty("text");
    if (at >= 0) meta->property(at).write(component, text);
}
}  // namespace

void setLocalizedText(QObject* component, const ShownText& text) {
    component->setProperty(kTextProperty, kept(text));
    writeText(component, text.text());
}

void setLocalizedText(QObject* component, const TextDef& def, const QStringList& args) {
    setLocalizedText(component, ShownText{def, args});
}

void setLocalizedToolTip(QWidget* widget, const ShownText& text) {
    widget->setProperty(kToolTipProperty, kept(text));
    widget->setToolTip(text.text());
}

void setLocalizedToolTip(QWidget* widget, const TextDef& def, const QStringList& args) {
    setLocalizedToolTip(widget, ShownText{def, args});
}

void relocalize(QObject* root) {
    // findChildren searches recursively but leaves out root itself.
    for (QObject* o : root->findChildren<QObject*>()) {
        const QVariant text = o->property(kTextProperty);
        if (text.isValid()) writeText(o, shown(text));
        const QVariant tip = o->property(kToolTipProperty);
        if (auto* w = qobject_cast<QWidget*>(o); w && tip.isValid()) w->setToolTip(shown(tip));
    }
    // Lists ask their models for titles and cells as they paint.
    for (auto* header : root->findChildren<QHeaderView*>())
        if (header->count() > 0)
            header->headerDataChanged(header->orientation(), 0, header->count() - 1);
    // The headers above were told every section's data changed, so they ask the model again;
    // updating each viewport makes the cells repaint as well.
    for (auto* view : root->findChildren<QAbstractItemView*>()) view->viewport()->update();
}
