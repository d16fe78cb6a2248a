#pragma once

#include <QDate>
#include <QObject>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "engine/DeliveryReport.h"
#include "settings/AppSettings.h"

// Reads delivery reports on a thread of its own, with a data module and so a
// connection of its own: a report over a long history never holds the
// window. Only the newest request is answered; an older one still running is
// cancelled. Answers come back as queued signals on this object's thread.
class ReportReader : public QObject {
    Q_OBJECT

public:
    explicit ReportReader(const QString& iniPath, QObject* parent = nullptr);
    // Stops without waiting for a query that ignores the cancel.
    ~ReportReader() override;

    // The report of [from, to] over the tables `settings` name.
    void read(const AppSettings& settings, const QDate& from, const QDate& to);
    // A request is waiting for its answer.
    bool reading() const { return reading_; }
    // Cancels what runs and ends the thread, waiting at most `grace` for it.
    // A call that ignores the cancel (a server that never answers) is left
    // to the process's exit. True when the thread ended in time.
    bool stop(std::chrono::milliseconds grace);

signals:
    void answered(const DeliveryReport& report);
    void failed(const QString& error);

private:
    struct Shared;
    static void serve(const std::shared_ptr<Shared>& shared, const QString& iniPath);
    void deliver(quint64 id, const DeliveryReport& report, const QString& error);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::future<void> ended_;  // ready once the thread has let go of its connection
    quint64 lastId_ = 0;
    bool reading_ = false;
};
