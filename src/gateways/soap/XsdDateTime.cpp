/*
 * Converts between QDateTime and xsd:dateTime text. Output is local time with its UTC offset;
 * input may use any ISO form, with a fallback to a plain date.
 */
#include "gateways/soap/XsdDateTime.h"

#include <QTimeZone>

namespace soap {

QString toXsdDateTime(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    const int offset = local.offsetFromUtc();
    QString text = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (offset == 0) return text + u'Z';
    // Example: an offset of -12600 s gives 210 minutes, written as "-03:30".
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QDateTime fromXsdDateTime(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // When the full parse fails, the first ten characters are read as a date and the result is
        // the start of that day in local time; any offset or text after the date is ignored.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid()) dt = d.startOfDay();
    }
    return dt;
}

}  // namespace soap
