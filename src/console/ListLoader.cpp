/*
 * Fills the message dataset from a ListReader. reload asks for the first page of the chosen tab
 * with the grid's filters. fetchPage asks for the page after the last key seen once the model
 * wants more, and take places each result. A first page replaces the dataset's rows and hands the
 * old rows to the reader to free. A later page is appended, less any row this window added since
 * the list was read. A first page that arrives during an edit waits in deferred_ until a dataset
 * listener sees browse state again. New rows written here are read back by key, so values the
 * database filled in appear.
 */
#include "console/ListLoader.h"

#include <QTimer>
#include <utility>

#include "console/DatasetModel.h"
#include "console/GridView.h"
#include "store/DataModule.h"

namespace {
// Matches the key field among the result's column names, ignoring case. It returns -1 when the
// field is absent, which stops paging and the added-row filter.
int keyColumn(const QStringList& fields, const QString& key) {
    for (int c = 0; c < fields.size(); ++c)
        if (fields[c].compare(key, Qt::CaseInsensitive) == 0) return c;
    return -1;
}
}  // namespace

ListLoader::ListLoader(DataModule& fdm, DatasetModel& model, GridView& grid, QObject* parent)
    : QObject(parent), fdm_(fdm), model_(model), grid_(grid), reader_(fdm.settings().iniPath) {
    // The model asks morePages before fetchPage. A page is requested only when the last one was
    // full and nothing is being read or edited.
    model_.setPages({[this] { return morePages(); }, [this] { fetchPage(); }});
    connect(&reader_, &ListReader::readingChanged, this,
            [this] { grid_.setReading(reader_.isReading(ListReader::Slot::List)); });
    connect(&grid_, &GridView::fieldFiltersChanged, this, [this] { reload(); });
    fdm_.messages.setReadBack([this](const QVariant& key) { readBack(key); });
    // A change that leaves the dataset browsing retries a deferred first page on the next
    // event-loop turn, not inside the change notice itself.
    listenerId_ = fdm_.messages.addListener([this](Dataset::Change, int) {
        if (deferred_ && fdm_.messages.state() == Dataset::State::Browse)
            QTimer::singleShot(0, this, &ListLoader::applyDeferred);
    });
}

ListLoader::~ListLoader() {
    fdm_.messages.removeListener(listenerId_);
    fdm_.messages.setReadBack({});
}

ListReader::ListRead ListLoader::request() const {
    ListReader::ListRead read;
    const bool sent = fdm_.listPage() == DataModule::ListPage::Sent;
    read.kind = sent ? ListQuery::Kind::Sent : ListQuery::Kind::Pending;
    read.limit = kPageRows;
    read.filters = grid_.fieldFilters();
    return read;
}

void ListLoader::reload(bool clear) {
    Dataset& list = fdm_.messages;
    // A newer read drops any deferred result and the old list's paging state.
    deferred_.reset();
    hasMore_ = false;
    added_.clear();
    // The other tab's columns go too: each tab lays its columns out anew.
    if (clear && list.isOpen() && list.state() == Dataset::State::Browse) {
        reader_.discard(list.takeRows());
        list.close();
    }
    reader_.readList(fdm_.settings(), request(),
                     [this](ListReader::ListResult result) { take(std::move(result), false); });
}

bool ListLoader::morePages() const {
    return hasMore_ && !isReading() && fdm_.messages.isOpen() &&
           fdm_.messages.state() == Dataset::State::Browse;
}

void ListLoader::fetchPage() {
    ListReader::ListRead read = request();
    read.afterKey = lastKey_;
    reader_.readList(fdm_.settings(), read,
                     [this](ListReader::ListResult result) { take(std::move(result), true); });
}

void ListLoader::whenOpen(std::function<void()> then) {
    if (fdm_.messages.isOpen()) return then();
    whenOpen_ = std::move(then);
    if (!isReading()) reload();
}

void ListLoader::readBack(const QVariant& key) {
    added_.insert(key.toString());
    unread_ << key;
    // Every key not read back yet: this read supersedes one still under way.
    reader_.readBack(fdm_.settings(), unread_, [this, keys = unread_](ListReader::ListResult read) {
        // Only the keys this request covered are removed. Keys added after it was sent stay for
        // the next read.
        for (const QVariant& k : keys) unread_.removeOne(k);
        if (!read.error.isEmpty()) emit failed(read.error);
        if (fdm_.messages.isOpen()) fdm_.messages.fillRows(read.rows);
    });
}

void ListLoader::take(ListReader::ListResult result, bool page) {
    if (!result.error.isEmpty()) {
        if (!page) whenOpen_ = {};
        emit failed(result.error);
        return;
    }
    Dataset& list = fdm_.messages;
    if (list.isOpen() && list.state() != Dataset::State::Browse) {
        // A later page that arrives during an edit is dropped outright, and hasMore_ keeps its
        // value.
        if (!page) deferred_ = std::move(result);
        return;
    }
    const int read = int(result.rows.rows.size());
    // Only a full page may have more behind it. For example, 500 rows whose last key is 812 pages
    // on after 812, while 499 rows stop.
    hasMore_ = read == kPageRows;
    const int key = keyColumn(result.rows.fields, fdm_.settings().keyField);
    if (read > 0) {
        lastKey_ = key >= 0 ? result.rows.rows.back().value(key) : QVariant();
        hasMore_ = hasMore_ && lastKey_.isValid() && !lastKey_.isNull();
    }
    if (page) {
        std::vector<QVariantList> rows = std::move(result.rows.rows);
        // A row added here since the list was read is shown already.
        if (!added_.isEmpty() && key >= 0)
            std::erase_if(rows, [&](const QVariantList& r) {
                return added_.contains(r.value(key).toString());
            });
        list.appendRows(std::move(rows));
        return;
    }
    if (result.total >= 0) pendingTotal_ = result.total;
    list.setWriteTarget(fdm_.settings().tableName, fdm_.settings().keyField);
    reader_.discard(list.adopt(std::move(result.rows)));
    emit loaded();
    // whenOpen_ is emptied before the call, so a callback that sets a new one keeps it.
    if (whenOpen_) std::exchange(whenOpen_, {})();
}

void ListLoader::applyDeferred() {
    if (!deferred_ || fdm_.messages.state() != Dataset::State::Browse) return;
    ListReader::ListResult result = std::move(*deferred_);
    deferred_.reset();
    take(std::move(result), false);
}
