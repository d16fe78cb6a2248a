#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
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
    // The same with %1, %2, ... filled from `args`.
    QString text(const QStringList& args) const;
    QString turkishText() const { return turkish.toString(); }

    friend bool operator==(const TextDef& a, const TextDef& b) {
        return a.key == b.key && a.turkish == b.turkish;
    }
};

// A text as shown: its definition and the parts that vary, so that it can be
// shown again in another language. A text no language changes (a number, an
// engine's message already written in the chosen language) is plain().
struct ShownText {
    TextDef def;
    QStringList args;

    static ShownText plain(const QString& text);
    QString text() const { return def.text(args); }
    bool isEmpty() const { return def.turkish.isEmpty(); }

    friend bool operator==(const ShownText& a, const ShownText& b) {
        return a.def == b.def && a.args == b.args;
    }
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
// `pattern` with %1, %2, ... replaced in one pass, so a part holding "%2" stays as it is.
QString fill(QStringView pattern, const QStringList& args);
}  // namespace TextCatalog

// The text of `key` in the chosen language, `turkish` when it has none.
inline QString tx(QStringView key, QStringView turkish) { return TextCatalog::text(key, turkish); }
