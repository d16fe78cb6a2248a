#pragma once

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
