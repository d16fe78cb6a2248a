/*
 * Shows the idle text until the first setStatus; after that, idle text changes are kept but not
 * drawn.
 */
#include "console/StatusLabel.h"

#include "console/UiTexts.h"

StatusLabel::StatusLabel(const QString& idleText, QWidget* parent)
    : ElidedLabel(idleText, parent), idle_(idleText) {}

void StatusLabel::setIdleText(const QString& text) {
    idle_ = text;
    if (!live_) setText(text);
}

void StatusLabel::setStatus(const ShownText& status) {
    live_ = true;
    setLocalizedText(this, status);
}
