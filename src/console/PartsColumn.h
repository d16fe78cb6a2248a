#pragma once

#include <QObject>

class DatasetModel;
class DataModule;

// The message list's column "Parça": how many parts each row's text is billed
// as, with the encoding in its tool tip. Worked out per painted cell from the
// text in memory, so a long list costs nothing until it is seen.
class PartsColumn : public QObject {
    Q_OBJECT

public:
    PartsColumn(DataModule& fdm, DatasetModel& model, QObject* parent = nullptr);
    // The message field and the Turkish shift setting, read again (settings loaded).
    void refresh();
    // The parts of a dataset row's text.
    int partsOf(int row) const;
    bool turkishShift() const { return turkishShift_; }

private:
    QVariant value(int row, int role) const;

    DataModule& fdm_;
    DatasetModel& model_;
    int textColumn_ = -1;
    bool turkishShift_ = false;
};
