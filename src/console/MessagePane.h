#pragma once

#include <QWidget>

#include "console/MessageLog.h"

class QTreeView;

// The window's message pane over a MessageLog: what a tick reports lands here
// and the cycle goes on. Counts the errors that came while it was hidden.
class MessagePane : public QWidget {
    Q_OBJECT

public:
    explicit MessagePane(QWidget* parent = nullptr);

    MessageLog& log() { return *log_; }
    QTreeView* view() const { return view_; }
    void add(MessageLog::Level level, const QString& text);
    // Errors and warnings that came while the pane was hidden.
    int unseenErrors() const { return unseen_; }
    // The selected lines (all, when none is selected) to the clipboard.
    void copySelection();

signals:
    void unseenErrorsChanged(int count);
    // A line that was not there before (not a repeat).
    void newLine(MessageLog::Level level, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    MessageLog* log_;
    QTreeView* view_;
    int unseen_ = 0;
};
