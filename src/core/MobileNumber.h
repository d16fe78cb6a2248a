#pragma once

#include <QHash>
#include <QString>

// Whether a row's number can reach a mobile phone, by the numbering plan of
// its country; `reason` says why not, in the operator's words (Turkish).
struct MobileCheck {
    bool canBeMobile = false;
    QString reason;
};

// `region`: two letters (ISO 3166) for numbers written without a country code.
MobileCheck checkMobileNumber(const QString& number, const QString& region);

// True when the numbering plans know the region (any letter case).
bool isKnownRegion(const QString& region);

// The reasons of checkMobileNumber kept by number for one region: the list
// and the send cycle meet the same numbers again and again.
class MobileNumberCache {
public:
    // Another region (or too many numbers kept) starts afresh.
    void setRegion(const QString& region);
    // Empty when the number can be a mobile number.
    QString reasonFor(const QString& number);

private:
    QString region_;
    QHash<QString, QString> reasons_;
};
