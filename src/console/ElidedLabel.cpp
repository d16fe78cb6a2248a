/*
 * Shows a QLabel's text on a single line, cut at the right with an ellipsis to fit the contents
 * width, and shows the whole text as a tool tip. The ignored horizontal size policy lets layouts
 * shrink it below the text's width.
 */
#include "console/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    // The width floor is three ellipsis widths, so something always shows.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
            QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent* event) {
    // The tool tip is always the whole text, whoever set it and however it changed.
    if (event->type() == QEvent::ToolTip) {
        // With empty text no tip shows at all, not even one set through setToolTip.
        if (text().isEmpty()) return true;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawFrame(&p);
    // TextSingleLine draws any line breaks as spaces, so the text stays on one line.
    style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shownText(), foregroundRole());
}
