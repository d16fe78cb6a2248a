#pragma once

#include <QIcon>
#include <QObject>

#include "core/MobileNumber.h"

class DatasetModel;
class DataModule;

// The message list's flag on a number that cannot be a mobile number: an icon
// in the phone cell and the reason as its tool tip, in both tabs, whether or
// not such rows are held. Checked when a cell is painted and kept per number,
// so a long list costs nothing until it is seen.
class NumberFlag : public QObject {
    Q_OBJECT

public:
    NumberFlag(DataModule& fdm, DatasetModel& model, QObject* parent = nullptr);

private:
    void reload();
    QVariant value(int row, int column, int role) const;

    DataModule& fdm_;
    DatasetModel& model_;
    int phoneColumn_ = -1;
    bool regionKnown_ = false;  // otherwise nothing is flagged
    QIcon icon_;
    mutable MobileNumberCache numbers_;
};
