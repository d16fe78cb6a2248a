/*
 * Runs database reads on a dedicated std::thread, whose QEventLoop hosts a Worker that owns a
 * Database made on first use. submit stamps each request with a per-slot ticket in latest_. The
 * queued job skips itself if a newer ticket came before it ran. Its result is posted back to the
 * owner's thread and delivered only while it is still the latest, which is also when busy_ clears
 * and readingChanged fires. Each read wraps its query in try/catch, so a failure comes back as
 * error text in the result. discard frees rows on the reader thread. shutdown voids every ticket,
 * ends the loop and waits up to three seconds.
 */
#include "console/ListReader.h"

#include <malloc.h>

#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <chrono>
#include <mutex>

#include "core/Errors.h"
#include "core/SmsParts.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/DispatcherLock.h"

namespace {
std::mutex hookMutex;
std::function<void()> readHook;

// The hook is copied under the mutex and called outside it, so a hook that calls setReadHook does
// not block on the same non-recursive mutex.
void runHook() {
    std::function<void()> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = readHook;
    }
    if (hook) hook();
}

ListReader::ListResult listRows(Database& db, const AppSettings& s, const ListReader::ListRead& r) {
    ListReader::ListResult result;
    const SqlDialect& d = db.dialect();
    const ListQuery::Statement st = ListQuery::rows(d, s, r.kind, r.filters, r.afterKey, r.limit);
    QSqlQuery query = selectReadable(db, st.sql, st.values, st.orderBy);
    result.rows = readRows(query);
    // The pending rows' count comes with their first page.
    if (r.kind != ListQuery::Kind::Pending || r.afterKey.isValid()) return result;
    bool filtered = false;
    for (const ListQuery::Filter& f : r.filters) filtered = filtered || !f.text.trimmed().isEmpty();
    const int read = int(result.rows.rows.size());
    // With no filter text and a page short of the limit (or no limit), the rows read are the whole
    // list. For example, 120 rows under a limit of 500 give total 120 without a count query.
    if (!filtered && (r.limit == 0 || read < r.limit)) {
        result.total = read;
        return result;
    }
    const ListQuery::Statement count = ListQuery::count(d, s, r.kind);
    QSqlQuery total = db.select(count.sql, count.values);
    // A count query that yields no row leaves the total unknown, -1.
    result.total = total.next() ? total.value(0).toInt() : -1;
    return result;
}

ListReader::TodayResult todaysSends(Database& db, const AppSettings& s, bool turkishShift) {
    ListReader::TodayResult result;
    result.day = QDate::currentDate();
    const ListQuery::Statement st = ListQuery::sendsOn(db.dialect(), s, result.day);
    // An empty statement means the day's sends cannot be told, so known stays false and the counts
    // stay 0.
    if (st.sql.isEmpty()) return result;
    QSqlQuery query = selectReadable(db, st.sql, st.values);
    while (query.next()) {
        ++result.sends;
        // A row no longer there counts as the one part every message costs.
        const QVariant text = query.value(0);
        result.parts += text.isNull() ? 1 : countSmsParts(text.toString(), turkishShift).parts;
    }
    result.known = true;
    return result;
}
}  // namespace

// Lives on the reading thread and owns its connection, made on first use.
class ListReader::Worker : public QObject {
public:
    explicit Worker(QString iniPath) : iniPath_(std::move(iniPath)) {}

    Database& db() {
        // The connection string comes through a callback reading the ini file rather than being
        // fixed here.
        if (!db_)
            db_ = std::make_unique<Database>(
                [ini = iniPath_] { return readSetting(ini, Keys::ConnectionStr); }, iniPath_);
        // A replaced SQLite file is read afresh, as the engine reads it.
        if (db_->isOpen() && db_->sqliteFileReplaced()) db_->close();
        return *db_;
    }
    void finish() { db_.reset(); }

private:
    QString iniPath_;
    std::unique_ptr<Database> db_;
};

ListReader::ListReader(QString iniPath, QObject* parent) : QObject(parent) {
    worker_ = new Worker(std::move(iniPath));
    std::promise<QThread*> adopted;
    std::future<QThread*> readerThread = adopted.get_future();
    std::promise<void> ended;
    ended_ = ended.get_future();
    // The thread hands over its QThread through one promise, so the worker can move onto it before
    // the constructor returns. The second promise tells shutdown that the loop has ended.
    thread_ = std::thread([adopted = std::move(adopted), ended = std::move(ended)]() mutable {
        QThread::currentThread()->setObjectName(QStringLiteral("list reader"));
        QEventLoop loop;  // made first: the thread's event dispatcher comes with it
        adopted.set_value(QThread::currentThread());
        loop.exec();
        ended.set_value();
    });
    // Waits until the thread has made its event loop, so queued calls posted after construction
    // find a dispatcher.
    worker_->moveToThread(readerThread.get());
}

ListReader::~ListReader() { shutdown(); }

void ListReader::shutdown() {
    if (!thread_.joinable()) return;
    // Raising every ticket makes any queued job and any posted result fail its ticket check and do
    // nothing.
    for (auto& l : latest_) ++l;  // nothing queued runs any more
    Worker* w = worker_;
    QMetaObject::invokeMethod(
        w,
        [w] {
            w->finish();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // A read the server holds is left to the process's exit, with its worker.
    if (ended_.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        thread_.detach();
        return;
    }
    thread_.join();
    delete worker_;
    worker_ = nullptr;
}

void ListReader::setReadHook(std::function<void()> hook) {
    const std::lock_guard lock(hookMutex);
    readHook = std::move(hook);
}

bool ListReader::isReading() const {
    for (bool b : busy_)
        if (b) return true;
    return false;
}

void ListReader::submit(Slot slot, Work work) {
    const size_t i = size_t(slot);
    // Tickets rise by one per request in a slot. For example, two readList calls get tickets 5 and
    // 6, and only 6 runs and delivers if 5 had not started.
    const quint64 ticket = ++latest_[i];
    if (!busy_[i]) {
        busy_[i] = true;
        // readingChanged fires here only on the change from idle to busy, not on each request.
        emit readingChanged();
    }
    Worker* w = worker_;
    QMetaObject::invokeMethod(
        w,
        [this, w, i, ticket, work = std::move(work)] {
            if (latest_[i] != ticket) return;  // superseded before it began
            runHook();
            std::function<void()> deliver = work(w->db());
            QMetaObject::invokeMethod(
                this,
                [this, i, ticket, deliver = std::move(deliver)] {
                    // On the owner's thread, a superseded result leaves busy_ set, because the
                    // newer request will clear it.
                    if (latest_[i] != ticket) return;  // a newer read is on its way
                    busy_[i] = false;
                    deliver();
                    emit readingChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ListReader::readList(const AppSettings& settings, ListRead read,
                          std::function<void(ListResult)> done) {
    submit(Slot::List, [settings, read = std::move(read), done = std::move(done)](Database& db) {
        // A shared_ptr lets the copyable std::function that carries the result back still move it
        // out on delivery.
        auto result = std::make_shared<ListResult>();
        try {
            *result = listRows(db, settings, read);
        } catch (const std::exception& e) {
            result->error = errorText(e);
        }
        return std::function<void()>([done, result] { done(std::move(*result)); });
    });
}

void ListReader::readBack(const AppSettings& settings, QVariantList keys,
                          std::function<void(ListResult)> done) {
    submit(Slot::Rows, [settings, keys = std::move(keys), done = std::move(done)](Database& db) {
        auto result = std::make_shared<ListResult>();
        try {
            const ListQuery::Statement st = ListQuery::rowsWithKeys(db.dialect(), settings, keys);
            QSqlQuery query = selectReadable(db, st.sql, st.values);
            result->rows = readRows(query);
        } catch (const std::exception& e) {
            result->error = errorText(e);
        }
        return std::function<void()>([done, result] { done(std::move(*result)); });
    });
}

void ListReader::readLedger(const AppSettings& settings, std::function<void(LedgerResult)> done) {
    submit(Slot::Ledger, [table = settings.tableName, done = std::move(done)](Database& db) {
        auto result = std::make_shared<LedgerResult>();
        try {
            result->entries = DeliveryLedger(db).entries(tableIdentity(table));
        } catch (const std::exception& e) {
            result->error = errorText(e);
        }
        return std::function<void()>([done, result] { done(std::move(*result)); });
    });
}

void ListReader::readToday(const AppSettings& settings, bool turkishShift,
                           std::function<void(TodayResult)> done) {
    submit(Slot::Today, [settings, turkishShift, done = std::move(done)](Database& db) {
        auto result = std::make_shared<TodayResult>();
        try {
            *result = todaysSends(db, settings, turkishShift);
        } catch (const std::exception& e) {
            result->error = errorText(e);
        }
        return std::function<void()>([done, result] { done(std::move(*result)); });
    });
}

void ListReader::discard(std::vector<QVariantList> rows) {
    if (rows.empty()) return;
    auto held = std::make_shared<std::vector<QVariantList>>(std::move(rows));
    QMetaObject::invokeMethod(
        worker_,
        [held]() mutable {
            // The size is taken before freeing. For example, 10000 rows or more trim the heap,
            // while 9999 do not.
            const bool many = held->size() >= kManyRows;
            held.reset();
            // A long list's memory goes back to the system, not only to the allocator.
            if (many) malloc_trim(0);
        },
        Qt::QueuedConnection);
}
