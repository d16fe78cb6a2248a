/*
 * Walks the SQL text once and tracks whether it is inside quoted text or a bracketed name. Each
 * '?' outside these uses up the next value. A string value is swapped for its UTF-16LE bytes, and
 * its '?' is wrapped in the double cast that turns those bytes back into NVARCHAR.
 */
#include "store/NationalText.h"

namespace {
// Only an exact QString counts; byte arrays and numbers are bound as they are.
bool isString(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

QVariant utf16Bytes(const QVariant& v) {
    // A null string becomes a null byte array, so the parameter is still NULL.
    if (v.isNull()) return QVariant(QMetaType(QMetaType::QByteArray));
    const QString text = v.toString();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Low byte first: 'Ş' (U+015E) becomes 0x5E, 0x01.
        bytes[2 * i] = char(c & 0xff);
        bytes[2 * i + 1] = char(c >> 8);
    }
    return bytes;
}
}  // namespace

NationalText asNationalText(const QString& sql, const QVariantList& values) {
    NationalText out{QString(), values};
    out.sql.reserve(sql.size() + 32 * values.size());
    QChar close;  // the end of the quoted text or bracketed name we are in
    qsizetype marker = 0;
    for (const QChar c : sql) {
        if (!close.isNull()) {
            if (c == close) close = QChar();
        } else if (c == u'\'' || c == u'"') {
            close = c;
        } else if (c == u'[') {
            close = u']';
        } else if (c == u'?' && marker < values.size()) {
            if (isString(values[marker])) {
                out.values[marker] = utf16Bytes(values[marker]);
                out.sql += QStringLiteral("CAST(CAST(? AS varbinary(max)) AS nvarchar(max))");
            } else {
                out.sql += c;
            }
            ++marker;
            continue;
        }
        out.sql += c;
    }
    return out;
}
