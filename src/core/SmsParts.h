#pragma once

#include <QString>
#include <QStringView>

// How a text goes on the air and how many parts it is billed as: the GSM 7-bit
// default alphabet (extension characters take two septets), the Turkish
// single-shift table where the provider supports it, otherwise UCS-2.
enum class SmsEncoding { Gsm7, Gsm7Turkish, Ucs2 };

struct SmsParts {
    SmsEncoding encoding = SmsEncoding::Gsm7;
    int units = 0;    // septets (GSM) or UTF-16 code units (UCS-2)
    int parts = 1;    // an empty text still goes out as one message
    int perPart = 0;  // capacity of one part at this count: single or concatenated
    int left = 0;     // units still free in the last part
};

SmsParts countSmsParts(QStringView text, bool turkishShift);

// A text of at most this many UTF-16 units is one part in every encoding.
inline constexpr int kAlwaysOnePart = 70;

// "GSM 7-bit", "GSM 7-bit (Türkçe)" or "UCS-2".
QString smsEncodingName(SmsEncoding encoding);
