#pragma once

#include <QWidget>
#include <array>

class DatasetModel;
class QToolButton;

// The record navigator: first, previous, next, last, insert, delete, edit,
// store, cancel, refresh over one dataset, each button enabled as its state
// allows. Errors reach the standard error box.
class DBNavigator : public QWidget {
    Q_OBJECT

public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, Count };

    explicit DBNavigator(DatasetModel& model, QWidget* parent = nullptr);

    QToolButton* button(Button b) const { return buttons_[b]; }
    void updateButtons();

private:
    void run(Button b);
    void refresh();
    void remove();

    DatasetModel& model_;
    std::array<QToolButton*, Count> buttons_{};
};
