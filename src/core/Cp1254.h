#pragma once

#include <QByteArray>
#include <QString>

// Windows-1254 (Turkish ANSI), the code page older installations wrote their
// files in and some providers still answer in. Bytes the code page leaves
// undefined map to the code point of the same number, so any byte string
// survives a decode/encode round trip.
namespace Cp1254 {
QString decode(const QByteArray& bytes);
// Characters the code page cannot hold become '?'.
QByteArray encode(const QString& text);
}  // namespace Cp1254

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);
