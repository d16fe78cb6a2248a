/*
 * Turns an answer body into text: charsetOf takes the charset parameter from a Content-Type value,
 * and decodeBody picks a decoder by it, falling back to a UTF-8 check and then Windows-1254.
 */
#include "net/TextDecoding.h"

#include <QList>
#include <QStringDecoder>

#include "core/Cp1254.h"

QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (!p.toLower().startsWith("charset=")) continue;
        QByteArray value = p.mid(8).trimmed();
        // Quotes go only when both ends carry one: charset="UTF-8" gives utf-8.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (charset == "windows-1254" || charset == "cp1254" || charset == "iso-8859-9" ||
        charset == "latin5")
        return Cp1254::decode(body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return isValidUtf8(body) ? QString::fromUtf8(body) : Cp1254::decode(body);
}
