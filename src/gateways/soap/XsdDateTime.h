#pragma once

#include <QDateTime>
#include <QString>

namespace soap {

// Local date and time with milliseconds and the UTC offset in force at that
// moment: 2018-06-01T09:05:07.250+03:00, or ...Z at offset zero.
QString toXsdDateTime(const QDateTime& value);

// Accepts that form with or without fraction and offset, and a plain date.
QDateTime fromXsdDateTime(const QString& text);

}  // namespace soap
