/*
 * Converts between Windows-1254 bytes and QString through one 256-entry table, built once from a
 * 32-entry table for 0x80..0x9F and six overrides in the upper half; encode searches that table
 * from character back to byte. A separate check accepts only well-formed UTF-8.
 */
#include "core/Cp1254.h"

#include <array>

namespace {
// 0x80..0x9F; zero marks an undefined byte.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

// 0xA0..0xFF is Latin-1 but for six Turkish letters.
struct Swap {
    unsigned char byte;
    char16_t code;
};
constexpr std::array<Swap, 6> kTurkish = {{{0xD0, 0x011E},
                                           {0xDD, 0x0130},
                                           {0xDE, 0x015E},
                                           {0xF0, 0x011F},
                                           {0xFD, 0x0131},
                                           {0xFE, 0x015F}}};

char16_t toUnicode(unsigned char b) {
    if (b < 0x80) return b;
    // A zero entry falls back to the byte's own value, as bytes above 0x9F do when no override
    // matches.
    if (b < 0xA0) return kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b);
    for (const Swap& s : kTurkish)
        if (s.byte == b) return s.code;
    return b;
}

std::array<char16_t, 256> buildTable() {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[size_t(b)] = toUnicode(static_cast<unsigned char>(b));
    return t;
}

const std::array<char16_t, 256>& table() {
    // Built on first use; a function-local static is initialized once even when several threads
    // call.
    static const auto t = buildTable();
    return t;
}
}  // namespace

namespace Cp1254 {
QString decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) out.append(QChar(table()[static_cast<unsigned char>(c)]));
    return out;
}

QByteArray encode(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the BMP becomes two '?' bytes.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        char byte = '?';
        if (u < 0x80) {
            byte = char(u);
        } else {
            // Linear search of the upper half; the first byte whose table entry matches wins.
            for (int b = 0x80; b < 256; ++b)
                if (table()[size_t(b)] == u) {
                    byte = char(b);
                    break;
                }
        }
        out.append(byte);
    }
    return out;
}
}  // namespace Cp1254

// Qt's decoder lets some invalid lead bytes pass without flagging an error,
// so the check is done here: well-formed sequences only, no overlongs or
// surrogates.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (b < 0x80) continue;
        int more = 0;
        char32_t min = 0;
        char32_t cp = 0;
        // The lead byte sets the count of continuation bytes, the smallest code point that length
        // may carry, and the payload bits; continuation bytes 0x80..0xBF and 0xF8..0xFF fail all
        // three tests as a lead.
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            min = 0x80;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            min = 0x800;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            min = 0x10000;
            cp = b & 0x07;
        } else
            return false;
        // A sequence cut off by the end of the data is rejected.
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Example: ED A0 80 gives cp 0xD800, a surrogate, so false; C0 80 gives 0, below 0x80, an
        // overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}
