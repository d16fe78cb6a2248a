/*
 * Puts a caption label and a fixed-width combo box in one row without margins. The caption also
 * serves as the widget's tooltip and as the accessible name of the combo and its popup list.
 */
#include "console/BarCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

BarCombo::BarCombo(const QString& objectName, const QString& caption, int width, QWidget* parent)
    : QWidget(parent), caption_(new QLabel(caption, this)), combo_(new QComboBox(this)) {
    setObjectName(objectName);
    setToolTip(caption);
    combo_->setObjectName(objectName + QStringLiteral("Combo"));
    combo_->setFixedWidth(width);
    // The caption names the box for accessibility tools, in every language.
    caption_->setBuddy(combo_);
    setText(caption);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption_);
    layout->addWidget(combo_);
}

QString BarCombo::text() const { return caption_->text(); }

void BarCombo::setText(const QString& caption) {
    caption_->setText(caption);
    // Trimmed, so spacing around a caption does not reach the accessible names.
    combo_->setAccessibleName(caption.trimmed());
    combo_->view()->setAccessibleName(caption.trimmed());
}
