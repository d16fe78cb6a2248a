#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "core/MobileNumber.h"

// The send cycle's number check of each new row: a number that cannot be a
// mobile number holds the row for the operator when the settings say so;
// otherwise the row goes (the provider decides) and the pane is told once.
class NumberScreen {
public:
    // At the start of each cycle: the region and the hold switch.
    void configure(const QString& iniPath);
    // Empty: the row goes. Otherwise the reason it is held.
    std::optional<QString> holdReason(const QString& key, const QString& phone);

private:
    bool regionKnown();

    QString region_;
    bool hold_ = false;
    // Asked at the cycle's first new row: an empty queue never loads the numbering plans.
    std::optional<bool> known_;
    std::optional<QString> regionReported_;  // a region said to be unknown
    MobileNumberCache numbers_;              // the same rows come back every cycle until sent
    QSet<QString> reported_;                 // keys of rows that went flagged, said once per run
};
