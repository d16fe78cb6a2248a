#pragma once

#include <QDateTime>
#include <QWidget>
#include <vector>

#include "core/TextCatalog.h"

class ElidedLabel;
class QLabel;

// The status bar's figures, each a text of its own so it is read whole in any
// language: pending rows, today's rows and parts, the next and the last cycle,
// and the last error of a cycle until one runs clean.
namespace FigureTexts {
inline constexpr TextDef kPending{u"Text.FigurePending", u"Bekleyen: %1"};
inline constexpr TextDef kToday{u"Text.FigureToday", u"Bugün: %1 (%2 parça)"};
inline constexpr TextDef kNext{u"Text.FigureNext", u"Sonraki: %1"};
inline constexpr TextDef kLast{u"Text.FigureLast", u"Son: %1"};
inline constexpr TextDef kError{u"Text.FigureError", u"Hata: %1"};
}  // namespace FigureTexts

struct Figures {
    int pending = -1;  // not counted yet
    int sentToday = 0;
    int partsToday = 0;
    QDateTime lastCycle;
    QDateTime nextCycle;
    QString lastError;
};

// Figures that do not fit are left out whole, the least needed first (the last
// cycle, then the next one, then today's), never cut in the middle; the error
// takes what is left and ends in "…". The tool tip lists every figure.
class StatusFigures : public QWidget {
    Q_OBJECT

public:
    explicit StatusFigures(QWidget* parent = nullptr);

    void setFigures(const Figures& figures);
    // Every figure as set, in the chosen language, shown or not.
    QString text() const;
    // The figures drawn at the current width.
    QStringList shownTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int wantedWidth(int upTo) const;

    // In the order drawn; the first ones are kept longest.
    std::vector<QLabel*> items_;
    ElidedLabel* error_;
    bool fitting_ = false;
};
