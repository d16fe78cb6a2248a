#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// Texts the operator reads, each defined once: its key in the language files'
// "Dictionary" and its Turkish default, with %1, %2, ... for the parts that
// vary. The window sets the chosen language's texts; the engine's thread reads
// them as it writes its messages.
struct TextDef {
    QStringView key;
    QStringView turkish;

    // In the chosen language; Turkish when none is chosen or it lacks the key.
    QString text() const;
    QString turkishText() const { return turkish.toString(); }
};

namespace TextCatalog {
// Keys in any letter case; an empty dictionary is Turkish.
void set(const QHash<QString, QString>& dictionary);
void clear();
bool isTurkish();
QString text(QStringView key, QStringView turkish);
// The chosen language's value of `key`, when it has one.
bool find(QStringView key, QString* value);
// `text` with the leading and trailing blanks of `turkish` (language files lose them).
QString withEdges(QStringView turkish, const QString& text);
}  // namespace TextCatalog

// The text of `key` in the chosen language, `turkish` when it has none.
inline QString tx(QStringView key, QStringView turkish) { return TextCatalog::text(key, turkish); }
