#pragma once

#include "console/ElidedLabel.h"
#include "core/TextCatalog.h"

// The status bar's first panel: the live status the program sets (in the
// chosen language, again in the next one after a language change), and before
// any, its idle text. A language file's key for the panel names the idle text,
// so choosing a language never hides the status shown.
class StatusLabel : public ElidedLabel {
    Q_OBJECT
    Q_PROPERTY(QString idleText READ idleText WRITE setIdleText)

public:
    explicit StatusLabel(const QString& idleText, QWidget* parent = nullptr);

    QString idleText() const { return idle_; }
    void setIdleText(const QString& text);
    void setStatus(const ShownText& status);

private:
    QString idle_;
    bool live_ = false;
};
