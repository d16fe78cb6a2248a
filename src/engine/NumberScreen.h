#pragma once

#include <QString>
#include <optional>

// The send cycle's number check: when the settings say so, a new row whose
// number cannot be a mobile number is held for the operator instead of sent.
// Otherwise the provider decides and the cycle does not look.
class NumberScreen {
public:
    // At the start of each cycle: the region and the hold switch.
    void configure(const QString& iniPath);
    // Empty: the row goes. Otherwise the reason it is held.
    std::optional<QString> holdReason(const QString& phone) const;

private:
    QString region_;
    bool hold_ = false;
    QString regionReported_;
};
