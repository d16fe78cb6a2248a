#pragma once

#include <QObject>
#include <QTimer>

// The sending timer. An interval of 0 or less never ticks (a zero-interval
// QTimer would fire continuously instead).
class SendTimer : public QObject {
    Q_OBJECT

public:
    explicit SendTimer(QObject* parent = nullptr);

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    void setInterval(int ms);
    // A suspended timer never fires (a single tick run by hand).
    void setSuspended(bool on);
    int interval() const { return interval_; }
    // Whether a tick will come: enabled, not suspended, with an interval that ticks.
    bool isActive() const { return timer_.isActive(); }

signals:
    void timeout();

private:
    void apply();

    QTimer timer_;
    bool enabled_ = false;
    bool suspended_ = false;
    int interval_ = 5000;
};
