#pragma once

#include <QFrame>
#include <QList>
#include <utility>

class QAction;
class QBoxLayout;
class QToolButton;
class QVBoxLayout;

// One group of a ribbon page: a row of commands over its caption. Large
// commands show the text under the icon; small ones stack up to three high.
class RibbonGroup : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ caption WRITE setCaption)

public:
    enum class Size { Large, Small };

    RibbonGroup(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    QToolButton* addAction(QAction* action, Size size);
    // Any widget (a label, a combo box); it stacks like a small command.
    void addWidget(QWidget* widget);
    void addLargeWidget(QWidget* widget);
    QString caption() const;
    void setCaption(const QString& caption);

    // How much the group gives up when the ribbon is narrow: Full shows every
    // caption, SmallIcons shows small commands by their icons alone, Icons
    // every command (the captions stay their tool tips and accessible names).
    enum class Fit { Full, SmallIcons, Icons };
    void setFit(Fit fit);

private:
    void addSmall(QWidget* widget);

    QBoxLayout* row_ = nullptr;
    QVBoxLayout* stack_ = nullptr;  // the small items' current column
    int stacked_ = 0;
    QList<std::pair<QToolButton*, Size>> buttons_;
    Fit fit_ = Fit::Full;
};
