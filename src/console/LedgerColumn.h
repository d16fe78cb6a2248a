#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

#include "store/DeliveryLedger.h"

class DatasetModel;
class FDM;

// The message list's column "Bekleme": why a pending row waits (refused,
// outcome unknown, held for the operator, ...), read from the delivery ledger
// over the window's own connection. The ledger holds only rows in trouble, so
// it is read whole when the list reopens and after every tick.
class LedgerColumn : public QObject {
    Q_OBJECT

public:
    LedgerColumn(FDM& fdm, DatasetModel& model, QObject* parent = nullptr);

    // Reads the ledger anew; a failure shows as an empty column and is returned.
    QString refresh();
    // The entry of a dataset row, when it has one.
    std::optional<DeliveryEntry> entryAt(int row) const;
    int heldCount() const { return held_; }
    // The keys of the held rows among these dataset rows.
    QStringList heldKeys(const QList<int>& rows) const;

    // The row whose provider call has waited `seconds` so far; an empty key:
    // no call waits. Its cell says so until the ledger is read again.
    void setWaiting(const QString& key, int seconds);
    QString waitingKey() const { return waitingKey_; }

    // The cell's texts, also for tests: a short state and the whole story.
    static QString shortText(const DeliveryEntry& entry);
    static QString toolTip(const DeliveryEntry& entry);

private:
    QVariant value(int row, int role) const;
    QString keyAt(int row) const;

    FDM& fdm_;
    DatasetModel& model_;
    QHash<QString, DeliveryEntry> entries_;
    QString waitingKey_;
    int waitingSeconds_ = 0;
    int held_ = 0;
};
