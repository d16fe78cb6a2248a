/*
 * Shows two status-bar indicators, a bold count of held rows and a warning button counting unseen
 * errors, and hides the whole widget whenever both are hidden. A click on the button emits
 * openPaneRequested.
 */
#include "console/StatusAlerts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "console/UiTexts.h"

StatusAlerts::StatusAlerts(QWidget* parent)
    : QWidget(parent), held_(new QLabel(this)), unseen_(new QToolButton(this)) {
    setObjectName(QStringLiteral("StatusAlerts"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 6, 0);
    layout->setSpacing(8);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    held_->setObjectName(QStringLiteral("FigureHeld"));
    held_->setTextFormat(Qt::PlainText);
    QFont bold = held_->font();
    bold.setBold(true);
    held_->setFont(bold);
    setLocalizedToolTip(held_, AlertTexts::kHeldTip);
    unseen_->setObjectName(QStringLiteral("UnseenErrors"));
    unseen_->setAutoRaise(true);
    unseen_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    unseen_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    unseen_->setIconSize(QSize(icon, icon));
    unseen_->setFont(bold);
    setLocalizedToolTip(unseen_, AlertTexts::kOpenPane);
    connect(unseen_, &QToolButton::clicked, this, &StatusAlerts::openPaneRequested);
    layout->addWidget(held_);
    layout->addWidget(unseen_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Both counts start at zero, so the widget starts hidden until a caller reports something.
    setHeld(0);
    setUnseenErrors(0);
}

void StatusAlerts::setHeld(int rows) {
    // Zero or a negative count clears the label and hides it.
    setLocalizedText(
        held_, rows > 0 ? ShownText{AlertTexts::kHeld, {QString::number(rows)}} : ShownText{});
    held_->setVisible(rows > 0);
    showOrHide();
}

void StatusAlerts::setUnseenErrors(int count) {
    // Worded even at none: the button keeps a name for accessibility tools.
    setLocalizedText(unseen_, AlertTexts::kUnseen, {QString::number(count)});
    unseen_->setVisible(count > 0);
    showOrHide();
}

// isHidden rather than isVisible, so the text is reported even while the window itself is not
// shown.
QString StatusAlerts::heldText() const { return held_->isHidden() ? QString() : held_->text(); }

QString StatusAlerts::unseenErrorsText() const {
    return unseen_->isHidden() ? QString() : unseen_->text();
}

// Shown as soon as either part is shown; each setter calls this after changing its part.
void StatusAlerts::showOrHide() { setVisible(!held_->isHidden() || !unseen_->isHidden()); }
