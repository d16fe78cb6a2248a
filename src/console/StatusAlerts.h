#pragma once

#include <QWidget>

#include "core/TextCatalog.h"

class QLabel;
class QToolButton;

namespace AlertTexts {
inline constexpr TextDef kHeld{u"Text.FigureHeld", u"Bekletilen: %1"};
inline constexpr TextDef kHeldTip{u"Text.FigureHeldTip",
                                  u"Operatörün yeniden göndermesini bekleyen satırlar: "
                                  u"\"Yeniden Gönder\" ile gönderilir."};
inline constexpr TextDef kUnseen{u"Text.UnseenErrors", u"%1 yeni hata"};
inline constexpr TextDef kOpenPane{u"Text.OpenPane", u"Mesaj panelini aç"};
}  // namespace AlertTexts

// What needs the operator, at the status bar's left end where it is seen
// first and never cut: the rows held for the operator and the errors and
// warnings the hidden message pane has not shown yet (a click opens it).
class StatusAlerts : public QWidget {
    Q_OBJECT

public:
    explicit StatusAlerts(QWidget* parent = nullptr);

    void setHeld(int rows);
    void setUnseenErrors(int count);
    // As shown; empty while there is nothing to tell.
    QString heldText() const;
    QString unseenErrorsText() const;

signals:
    void openPaneRequested();

private:
    void showOrHide();

    QLabel* held_;
    QToolButton* unseen_;
};
