#include "core/SmsParts.h"

#include <QStringView>
#include <array>

namespace {
// The GSM 7-bit default alphabet by septet; 0x1B is the escape to the
// extension table, which no text character maps to.
constexpr QStringView kDefaultAlphabet =
    u"@£$¥èéùìòÇ\nØø\rÅå"
    u"Δ_ΦΓΛΩΠΨΣΘΞ\uFFFFÆæßÉ"
    u" !\"#¤%&'()*+,-./"
    u"0123456789:;<=>?"
    u"¡ABCDEFGHIJKLMNO"
    u"PQRSTUVWXYZÄÖÑÜ§"
    u"¿abcdefghijklmno"
    u"pqrstuvwxyzäöñüà";
static_assert(kDefaultAlphabet.size() == 128);

struct Shifted {
    unsigned char septet;
    char16_t character;
};

// The default alphabet extension table: escape plus one septet each.
constexpr auto kExtension = std::to_array<Shifted>({{0x0A, u'\f'},
                                                    {0x14, u'^'},
                                                    {0x28, u'{'},
                                                    {0x29, u'}'},
                                                    {0x2F, u'\\'},
                                                    {0x3C, u'['},
                                                    {0x3D, u'~'},
                                                    {0x3E, u']'},
                                                    {0x40, u'|'},
                                                    {0x65, u'€'}});

// The Turkish national language single-shift table; it replaces the
// extension table and keeps the default alphabet as the locking table.
constexpr auto kTurkishShift = std::to_array<Shifted>({{0x0A, u'\f'},
                                                       {0x14, u'^'},
                                                       {0x28, u'{'},
                                                       {0x29, u'}'},
                                                       {0x2F, u'\\'},
                                                       {0x3C, u'['},
                                                       {0x3D, u'~'},
                                                       {0x3E, u']'},
                                                       {0x40, u'|'},
                                                       {0x47, u'Ğ'},
                                                       {0x49, u'İ'},
                                                       {0x53, u'Ş'},
                                                       {0x63, u'ç'},
                                                       {0x65, u'€'},
                                                       {0x67, u'ğ'},
                                                       {0x69, u'ı'},
                                                       {0x73, u'ş'}});

// Bits per UTF-16 code unit: in the default alphabet, the extension table, the Turkish table.
enum : unsigned char { InDefault = 1, InExtension = 2, InTurkish = 4 };

const std::array<unsigned char, 0x10000>& classes() {
    static const auto table = [] {
        std::array<unsigned char, 0x10000> t{};
        for (QChar c : kDefaultAlphabet)
            if (c.unicode() != 0xFFFF) t[c.unicode()] |= InDefault;
        for (const Shifted& s : kExtension) t[s.character] |= InExtension;
        for (const Shifted& s : kTurkishShift) t[s.character] |= InTurkish;
        return t;
    }();
    return table;
}

// Capacities of 140 octets less the user data header: none for a single part,
// 6 octets with concatenation, 3 more octets for the single-shift element.
struct Capacity {
    SmsEncoding encoding;
    int single;
    int concatenated;
};
constexpr std::array<Capacity, 3> kCapacities = {{{SmsEncoding::Gsm7, 160, 153},
                                                  {SmsEncoding::Gsm7Turkish, 155, 149},
                                                  {SmsEncoding::Ucs2, 70, 67}}};

// The weight of the character at `i`, which may not be split across parts;
// 0 when it does not fit the table. `shiftBit` 0 weighs UCS-2 units, where a
// surrogate pair is one character of two.
int weightAt(QStringView text, qsizetype i, unsigned char shiftBit) {
    if (shiftBit == 0)
        return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                                : 1;
    const unsigned char k = classes()[text[i].unicode()];
    return (k & InDefault) ? 1 : (k & shiftBit) ? 2 : 0;
}

// The text's units in a table, or -1 when it does not fit.
int unitsIn(QStringView text, unsigned char shiftBit) {
    int units = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int w = weightAt(text, i, shiftBit);
        if (w == 0) return -1;
        units += w;
        if (shiftBit == 0 && w == 2) ++i;
    }
    return units;
}

// Two passes, nothing kept: a report counts the parts of every row.
SmsParts pack(SmsEncoding encoding, QStringView text, int units, unsigned char shiftBit) {
    const Capacity& cap = kCapacities[size_t(encoding)];
    SmsParts out;
    out.encoding = encoding;
    out.units = units;
    if (units <= cap.single) {
        out.perPart = cap.single;
        out.left = cap.single - units;
        return out;
    }
    // A shifted character or a surrogate pair never straddles two parts.
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int w = weightAt(text, i, shiftBit);
        if (shiftBit == 0 && w == 2) ++i;
        if (used + w > cap.concatenated) {
            ++out.parts;
            used = 0;
        }
        used += w;
    }
    out.perPart = cap.concatenated;
    out.left = cap.concatenated - used;
    return out;
}
}  // namespace

SmsParts countSmsParts(QStringView text, bool turkishShift) {
    if (const int units = unitsIn(text, InExtension); units >= 0)
        return pack(SmsEncoding::Gsm7, text, units, InExtension);
    if (turkishShift)
        if (const int units = unitsIn(text, InTurkish); units >= 0)
            return pack(SmsEncoding::Gsm7Turkish, text, units, InTurkish);
    return pack(SmsEncoding::Ucs2, text, unitsIn(text, 0), 0);
}

QString smsEncodingName(SmsEncoding encoding) {
    switch (encoding) {
        case SmsEncoding::Gsm7:
            return QStringLiteral("GSM 7-bit");
        case SmsEncoding::Gsm7Turkish:
            return QStringLiteral("GSM 7-bit (Türkçe)");
        case SmsEncoding::Ucs2:
            return QStringLiteral("UCS-2");
    }
    return {};
}
