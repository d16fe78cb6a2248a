#pragma once

#include <QString>

namespace soap {

// Text made safe for XML 1.0 content and attribute values: & < > " (and ' when
// asked) as entities; CR as "&#13;", since a parser turns a literal CRLF into
// LF; the control characters XML cannot carry at all are dropped, so one such
// character cannot make a whole request ill-formed.
QString xmlEscape(const QString& text, bool apostrophe = true);

// How many characters of `text` xmlEscape() drops.
int droppedFromXml(const QString& text);

}  // namespace soap
