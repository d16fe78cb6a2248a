#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP stop the program as a service stops: the handler
// sets the process stop request (the engine finishes its row) and wakes the
// main thread through a pipe of its own, where `received` is emitted. A stop
// click in the window sets the same request but is no signal.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers; a signal that came before is not lost.
    static void install();

signals:
    void received();

private:
    QSocketNotifier* notifier_ = nullptr;
};
