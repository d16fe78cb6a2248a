/*
 * Shows the four figures of a Figures value and its last error in one status-bar panel, dropping
 * figures from the right, and the error, when the panel is narrow. setFigures fills the texts,
 * then fit decides what is shown from the current width and puts every text, shown or not, in the
 * tool tip. Resizes and layout requests call fit again.
 */
#include "console/StatusFigures.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <algorithm>

#include "console/ElidedLabel.h"
#include "console/UiTexts.h"

namespace {
constexpr int kSpacing = 14;
// An error is worth showing when a few words of it fit; beyond a share of the
// bar it leaves the room to the status (it is whole in the tool tip and the pane).
constexpr int kErrorMinimum = 90;
constexpr int kErrorMaximum = 240;

QString timeOf(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
}
}  // namespace

StatusFigures::StatusFigures(QWidget* parent) : QWidget(parent), error_(new ElidedLabel) {
    setObjectName(QStringLiteral("StatusPanel2"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(kSpacing);
    // setFigures and the width sums rely on this order; index 0, the pending figure, stays even
    // when nothing else fits.
    for (const char* name : {"FigurePending", "FigureToday", "FigureNext", "FigureLast"}) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(label);
        items_.push_back(label);
    }
    error_->setObjectName(QStringLiteral("FigureError"));
    error_->hide();
    layout->addWidget(error_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusFigures::setFigures(const Figures& f) {
    using namespace FigureTexts;
    // A negative count shows as a question mark; an invalid time below shows as a dash.
    const QString pending = f.pending < 0 ? QStringLiteral("?") : QString::number(f.pending);
    setLocalizedText(items_[0], kPending, {pending});
    setLocalizedText(items_[1], kToday,
                     {QString::number(f.sentToday), QString::number(f.partsToday)});
    setLocalizedText(items_[2], kNext, {timeOf(f.nextCycle)});
    setLocalizedText(items_[3], kLast, {timeOf(f.lastCycle)});
    setLocalizedText(error_,
                     f.lastError.isEmpty() ? ShownText{} : ShownText{kError, {f.lastError}});
    updateGeometry();
    fit();
}

QString StatusFigures::text() const {
    QStringList texts;
    // Every text, visible or not, joined with bars; the error only when it has one.
    for (const QLabel* label : items_) texts << label->text();
    if (!error_->text().isEmpty()) texts << error_->text();
    return texts.join(QStringLiteral(" | "));
}

QStringList StatusFigures::shownTexts() const {
    QStringList texts;
    for (const QLabel* label : items_)
        if (!label->isHidden()) texts << label->text();
    // The error as elided on screen, not its whole text.
    if (!error_->isHidden()) texts << error_->shownText();
    return texts;
}

// The width the first `upTo` figures take side by side.
int StatusFigures::wantedWidth(int upTo) const {
    const QMargins m = layout()->contentsMargins();
    int width = m.left() + m.right();
    // With margins 4 + 4 and figures 60 and 80 wide, upTo 2 gives 8 + 60 + 14 + 80 = 162.
    for (int i = 0; i < upTo; ++i)
        width += items_[size_t(i)]->sizeHint().width() + (i > 0 ? kSpacing : 0);
    return width;
}

QSize StatusFigures::sizeHint() const {
    int width = wantedWidth(int(items_.size()));
    // The error asks for its text width plus 4, capped at kErrorMaximum.
    if (!error_->text().isEmpty())
        width += kSpacing + std::min(error_->fontMetrics().horizontalAdvance(error_->text()) + 4,
                                     kErrorMaximum);
    return {width, QWidget::sizeHint().height()};
}

// The pending rows are always there.
QSize StatusFigures::minimumSizeHint() const {
    return {wantedWidth(1), QWidget::minimumSizeHint().height()};
}

void StatusFigures::fit() {
    // Guards against re-entry, since showing or hiding labels can raise a layout request that
    // calls fit again.
    if (fitting_) return;
    fitting_ = true;
    // For width 300 with four figures wanting 350 and three 270, three stay; the room left is 300
    // - 270 - 14 = 16, under kErrorMinimum, so the error hides.
    int shown = int(items_.size());
    while (shown > 1 && wantedWidth(shown) > width()) --shown;
    for (int i = 0; i < int(items_.size()); ++i) items_[size_t(i)]->setVisible(i < shown);
    const int room = width() - wantedWidth(shown) - kSpacing;
    error_->setVisible(!error_->text().isEmpty() && room >= kErrorMinimum);
    QStringList all;
    for (const QLabel* label : items_) all << label->text();
    if (!error_->text().isEmpty()) all << error_->text();
    setToolTip(all.join(u'\n'));
    fitting_ = false;
}

bool StatusFigures::event(QEvent* event) {
    // A language change gives the figures other widths.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        fit();
    }
    if (event->type() == QEvent::ToolTip) {
        // Shows the widget's own tool tip and consumes the event, so hidden figures and the whole
        // error can be read.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

void StatusFigures::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}
