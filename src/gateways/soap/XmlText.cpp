/*
 * Escapes text for XML 1.0 and counts the characters that escaping drops. Both use the same test
 * for characters XML cannot carry, so the count matches what xmlEscape removes.
 */
#include "gateways/soap/XmlText.h"

#include <algorithm>

namespace soap {

namespace {
bool forbiddenInXml(char16_t c) {
    // Example: U+0001 is dropped, while tab, LF and CR are kept. The test runs per UTF-16 unit, so
    // surrogate halves of characters above U+FFFF pass unchanged.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}
}  // namespace

int droppedFromXml(const QString& text) {
    return int(std::count_if(text.begin(), text.end(),
                             [](QChar c) { return forbiddenInXml(c.unicode()); }));
}

QString xmlEscape(const QString& text, bool apostrophe) {
    QString out;
    // One extra eighth of the length is reserved to leave room for entity expansion.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text) {
        switch (const char16_t c = ch.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'\r':
                out += QLatin1String("&#13;");
                break;
            case u'\'':
                // Example: "it's" becomes "it&apos;s" by default and stays "it's" when apostrophe
                // is false.
                if (apostrophe)
                    out += QLatin1String("&apos;");
                else
                    out += ch;
                break;
            default:
                if (!forbiddenInXml(c)) out += ch;
        }
    }
    return out;
}

}  // namespace soap
