/*
 * Lays out one ribbon group as a row of commands above a centred caption, hidden until its first
 * item arrives. Large items take a column of their own; small items fill columns of up to
 * kStackHeight, and a large item closes the current column. Buttons made by addAction are
 * remembered with their size so setFit can restyle them when the ribbon needs room.
 */
#include "console/RibbonGroup.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kStackHeight = 3;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
}  // namespace

RibbonGroup::RibbonGroup(const QString& objectName, const QString& caption, QWidget* parent)
    : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    row_ = new QHBoxLayout;
    row_->setSpacing(2);
    outer->addLayout(row_, 1);
    auto* label = new QLabel(caption, this);
    // caption and setCaption find the label by this name, so it is tied to the group's name at
    // construction.
    label->setObjectName(objectName + QStringLiteral("Caption"));
    label->setAlignment(Qt::AlignCenter);
    // A caption, not a command: readable, and never a stop of the Tab key.
    label->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(label);
    // Shown once it holds something, so an empty group takes no room.
    hide();
}

QString RibbonGroup::caption() const {
    const auto* label = findChild<QLabel*>(objectName() + QStringLiteral("Caption"));
    return label ? label->text() : QString();
}

void RibbonGroup::setCaption(const QString& caption) {
    if (auto* label = findChild<QLabel*>(objectName() + QStringLiteral("Caption")))
        label->setText(caption);
}

QToolButton* RibbonGroup::addAction(QAction* action, Size size) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setAutoRaise(true);
    if (size == Size::Large) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize({kLargeIcon, kLargeIcon});
        // Expanding vertically so a large button fills the group's height beside a column of small
        // ones.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        addLargeWidget(button);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize({kSmallIcon, kSmallIcon});
        addSmall(button);
    }
    buttons_.append({button, size});
    return button;
}

void RibbonGroup::setFit(Fit fit) {
    if (fit == fit_) return;
    fit_ = fit;
    for (const auto& [button, size] : std::as_const(buttons_)) {
        // Full keeps every text, SmallIcons drops it from small buttons only, Icons from all;
        // widgets added by addWidget or addLargeWidget keep their look.
        const bool iconOnly = fit == Fit::Icons || (fit == Fit::SmallIcons && size == Size::Small);
        const Qt::ToolButtonStyle full =
            size == Size::Large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon;
        button->setToolButtonStyle(iconOnly ? Qt::ToolButtonIconOnly : full);
    }
    // Sizes are asked at once by the ribbon, not after the next layout pass.
    layout()->activate();
    updateGeometry();
}

void RibbonGroup::addWidget(QWidget* widget) { addSmall(widget); }

void RibbonGroup::addLargeWidget(QWidget* widget) {
    widget->setParent(this);
    row_->addWidget(widget);
    // Cleared so the next small item starts a new column to the right of this widget.
    stack_ = nullptr;
    show();
}

void RibbonGroup::addSmall(QWidget* widget) {
    widget->setParent(this);
    // For small, small, large, small the columns hold 2, the large one, then 1; a fourth small
    // item in a row opens a second column.
    if (!stack_ || stacked_ == kStackHeight) {
        stack_ = new QVBoxLayout;
        stack_->setSpacing(1);
        row_->addLayout(stack_);
        stacked_ = 0;
    }
    stack_->addWidget(widget, 0, Qt::AlignLeft);
    ++stacked_;
    show();
}
