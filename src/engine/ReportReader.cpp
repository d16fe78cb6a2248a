/*
 * Runs report requests on a worker thread that owns its own data module, with the caller and the
 * worker meeting in one shared block under a single mutex. read() replaces any waiting request and
 * cancels the one running. serve() takes the newest request, builds the report and posts the
 * answer back through a queued call to deliver(), which drops any answer that is not the latest.
 * stop() clears the owner so nothing is posted after it, then joins the thread or detaches it.
 */
#include "engine/ReportReader.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/Errors.h"
#include "store/DataModule.h"
#include "store/DriverDetails.h"

struct ReportReader::Shared {
    struct Request {
        quint64 id = 0;
        AppSettings settings;
        QDate from;
        QDate to;
    };

    std::mutex mutex;
    std::condition_variable wake;
    // Holds at most one waiting request: a newer read overwrites it, so a request that was skipped
    // never runs.
    std::optional<Request> next;
    quint64 running = 0;  // the request on the connection now; 0: none
    bool stopping = false;
    ReportReader* owner = nullptr;  // nulled by stop(): nothing is delivered after it
    StatementCancel cancel;
    std::promise<void> ended;
};

ReportReader::ReportReader(const QString& iniPath, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    qRegisterMetaType<DeliveryReport>();
    shared_->owner = this;
    ended_ = shared_->ended.get_future();
    // The thread holds its own copy of the shared pointer, so the shared block outlives this
    // object if the thread is detached.
    thread_ = std::thread([shared = shared_, iniPath] { serve(shared, iniPath); });
}

ReportReader::~ReportReader() { stop(std::chrono::milliseconds(0)); }

void ReportReader::read(const AppSettings& settings, const QDate& from, const QDate& to) {
    if (!thread_.joinable()) return;
    reading_ = true;
    const std::lock_guard lock(shared_->mutex);
    // Ids start at 1, which keeps 0 free to mean that nothing is running.
    shared_->next = Shared::Request{++lastId_, settings, from, to};
    // Whatever runs now is older than this request.
    if (shared_->running) shared_->cancel.cancel();
    shared_->wake.notify_one();
}

bool ReportReader::stop(std::chrono::milliseconds grace) {
    if (!thread_.joinable()) return true;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->owner = nullptr;
        shared_->next.reset();
        if (shared_->running) shared_->cancel.cancel();
        shared_->wake.notify_one();
    }
    reading_ = false;
    if (ended_.wait_for(grace) != std::future_status::ready) {
        thread_.detach();  // it keeps what it uses; nothing of this object
        return false;
    }
    thread_.join();
    return true;
}

void ReportReader::deliver(quint64 id, const DeliveryReport& report, const QString& error) {
    // For example, if requests 1 and 2 were asked, request 1's answer is dropped here and reading_
    // stays true until request 2's answer arrives.
    if (id != lastId_) return;  // a newer request's answer is on its way
    reading_ = false;
    if (error.isEmpty())
        emit answered(report);
    else
        emit failed(error);
}

// The data module, its connection and every query live and end on this thread.
void ReportReader::serve(const std::shared_ptr<Shared>& shared, const QString& iniPath) {
    {
        DataModule fdm(iniPath);
        fdm.db.setCancel(&shared->cancel);
        for (;;) {
            Shared::Request request;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stopping || shared->next; });
                if (shared->stopping) break;
                request = std::move(*shared->next);
                shared->next.reset();
                shared->running = request.id;
                // Reset under the lock, so a cancel meant for the previous request does not reach
                // this one, while a later read() still can cancel it.
                shared->cancel.reset();
            }
            DeliveryReport report;
            QString error;
            try {
                fdm.settings() = request.settings;
                report = buildDeliveryReport(fdm, request.from, request.to);
            } catch (const std::exception& e) {
                error = errorText(e);
            }
            const std::lock_guard lock(shared->mutex);
            shared->running = 0;
            // Checked under the same mutex that stop() uses to null it, so once stop() has taken
            // the lock, nothing new is queued.
            if (ReportReader* owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner,
                    [owner, id = request.id, report, error] { owner->deliver(id, report, error); },
                    Qt::QueuedConnection);
        }
    }
    // Set only after fdm has gone out of scope, so a ready future means the connection is closed.
    shared->ended.set_value();
}
