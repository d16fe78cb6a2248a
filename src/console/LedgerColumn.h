#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

#include "store/DeliveryLedger.h"

class DatasetModel;

// The message list's column "Bekleme": why a pending row waits (refused,
// outcome unknown, held for the operator, ...), from the delivery ledger. The
// ledger holds only rows in trouble, so the window's reader thread reads it
// whole when the list reopens and after every tick.
class LedgerColumn : public QObject {
    Q_OBJECT

public:
    LedgerColumn(DatasetModel& model, QObject* parent = nullptr);

    // The ledger as read anew (empty when it could not be read).
    void setEntries(QHash<QString, DeliveryEntry> entries);
    // The entry of a dataset row, when it has one.
    std::optional<DeliveryEntry> entryAt(int row) const;
    int heldCount() const { return held_; }
    // The keys of the held rows among these dataset rows.
    QStringList heldKeys(const QList<int>& rows) const;
    // The keys of every held row in the ledger.
    QStringList heldKeys() const;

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

    DatasetModel& model_;
    QHash<QString, DeliveryEntry> entries_;
    QString waitingKey_;
    int waitingSeconds_ = 0;
    int held_ = 0;
};
