#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "settings/AppSettings.h"
#include "store/Dataset.h"
#include "store/DeliveryLedger.h"
#include "store/ListQuery.h"

class Database;

// Every read the window makes, on a thread of its own with its own connection,
// so a slow server or a long archive never holds the window: the message list
// (a page), new rows read back, the delivery ledger and today's sends. Each kind of read
// has one slot: a new read supersedes the one before it, which is skipped if
// it has not started and whose result is dropped if it has. Results come back
// on the window's thread.
class ListReader : public QObject {
    Q_OBJECT

public:
    enum class Slot { List, Ledger, Today, Rows };

    struct ListRead {
        ListQuery::Kind kind = ListQuery::Kind::Pending;
        QList<ListQuery::Filter> filters;
        QVariant afterKey;  // a later page: rows past this key in the list's order
        int limit = 0;      // 0: every row
    };
    struct ListResult {
        DatasetRows rows;
        int total = -1;  // rows of the list with no filter (the pending list), -1 unknown
        QString error;
    };
    struct LedgerResult {
        QHash<QString, DeliveryEntry> entries;
        QString error;
    };
    struct TodayResult {
        QDate day;
        bool known = false;  // false: neither LOG nor a date field tells
        int sends = 0;
        int parts = 0;
        QString error;
    };

    explicit ListReader(QString iniPath, QObject* parent = nullptr);
    ~ListReader() override;

    void readList(const AppSettings& settings, ListRead read, std::function<void(ListResult)> done);
    // The message table's rows with these keys (new rows, read back).
    void readBack(const AppSettings& settings, QVariantList keys,
                  std::function<void(ListResult)> done);
    void readLedger(const AppSettings& settings, std::function<void(LedgerResult)> done);
    void readToday(const AppSettings& settings, bool turkishShift,
                   std::function<void(TodayResult)> done);
    // Rows the window no longer shows are freed here, not on the window's thread.
    void discard(std::vector<QVariantList> rows);
    static constexpr size_t kManyRows = 10000;

    bool isReading(Slot slot) const { return busy_[size_t(slot)]; }
    bool isReading() const;

    // Runs on the reading thread before every read (tests watch where reads run).
    static void setReadHook(std::function<void()> hook);

signals:
    void readingChanged();

private:
    class Worker;
    using Work = std::function<std::function<void()>(Database&)>;
    void submit(Slot slot, Work work);
    void shutdown();

    Worker* worker_ = nullptr;
    std::thread thread_;
    std::future<void> ended_;
    std::array<std::atomic<quint64>, 4> latest_{};
    std::array<bool, 4> busy_{};
};
