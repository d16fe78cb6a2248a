#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

// A combo box of the ribbon with its caption beside it. The caption is the
// "text" property, so a language file renames it like any command.
class BarCombo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    BarCombo(const QString& objectName, const QString& caption, int width,
             QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& caption);
    QComboBox* combo() const { return combo_; }

private:
    QLabel* caption_;
    QComboBox* combo_;
};
