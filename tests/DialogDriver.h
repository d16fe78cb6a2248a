#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

// Acts on each modal dialog as it is shown, so that a test never blocks on one.
// The action answers it; one left open is closed. Counts the dialogs it met.
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    int shown() const { return shown_; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_) return;
        last_ = modal;
        ++shown_;
        act_(modal);
        // A failed check inside the action returns early: close the dialog anyway.
        if (modal->isVisible()) modal->close();
    }

    std::function<void(QWidget*)> act_;
    QTimer timer_;
    QPointer<QWidget> last_;  // a dialog at a reused address is a new one
    int shown_ = 0;
};
