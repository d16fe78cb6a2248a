#pragma once

#include <QObject>
#include <QSet>
#include <QVariant>
#include <functional>
#include <optional>

#include "console/ListReader.h"

class DatasetModel;
class DataModule;
class GridView;

// Puts what the reader thread reads into the message list a page at a time
// as the grid scrolls (the sent archive newest first, the pending rows oldest
// first), so no list of any length holds the window while it is shown; both
// are narrowed in SQL by the filter row's texts. The list on screen stays
// usable while a read runs, and the grid says it is reading.
class ListLoader : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageRows = 500;

    ListLoader(DataModule& fdm, DatasetModel& model, GridView& grid, QObject* parent = nullptr);
    ~ListLoader() override;

    ListReader& reader() { return reader_; }
    // Reads the chosen tab's list anew. `clear`: the rows shown belong to the
    // other tab and go at once.
    void reload(bool clear = false);
    bool isReading() const { return reader_.isReading(ListReader::Slot::List); }
    // The pending rows with no filter, as last read; -1 when not known.
    int pendingTotal() const { return pendingTotal_; }
    // Runs `then` once the list is open: at once, or when the list read for
    // it is in place (nothing when that read fails).
    void whenOpen(std::function<void()> then);

signals:
    // A list read anew is in place.
    void loaded();
    void failed(const QString& text);

private:
    ListReader::ListRead request() const;
    bool morePages() const;
    void fetchPage();
    void take(ListReader::ListResult result, bool page);
    void applyDeferred();
    // A new row was written: what the database filled in is read back.
    void readBack(const QVariant& key);

    DataModule& fdm_;
    DatasetModel& model_;
    GridView& grid_;
    ListReader reader_;
    bool hasMore_ = false;
    QVariant lastKey_;
    QSet<QString> added_;  // keys of rows added here since the list was read
    QVariantList unread_;  // new rows' keys not read back yet
    std::function<void()> whenOpen_;
    int pendingTotal_ = -1;
    int listenerId_ = -1;
    // A list read while a row was being edited waits for the edit to end.
    std::optional<ListReader::ListResult> deferred_;
};
