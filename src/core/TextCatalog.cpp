/*
 * Holds the chosen language's texts in one process-wide table behind a read-write lock, so the
 * window can replace it while the engine's thread reads. Keys are folded to lower case on both
 * store and lookup, and an empty table means Turkish. A found text gets back the leading and
 * trailing blanks of its Turkish default, and its %1, %2, ... are then filled in a single pass.
 */
#include "core/TextCatalog.h"

#include <QReadWriteLock>

namespace {
struct Catalog {
    QReadWriteLock lock;
    QHash<QString, QString> texts;  // keys folded to lower case
};

Catalog& catalog() {
    static Catalog c;
    return c;
}

// A text with no key: shown as it is, in every language.
constexpr TextDef kPlain{u"", u"%1"};
}  // namespace

QString TextDef::text() const {
    return key.isEmpty() ? turkish.toString() : TextCatalog::text(key, turkish);
}

QString TextDef::text(const QStringList& args) const {
    return args.isEmpty() ? text() : TextCatalog::fill(text(), args);
}

ShownText ShownText::plain(const QString& text) {
    // An empty text stays empty, so isEmpty() holds. Otherwise the keyless pattern "%1" returns
    // the text unchanged in every language.
    return text.isEmpty() ? ShownText{} : ShownText{kPlain, {text}};
}

namespace TextCatalog {
void set(const QHash<QString, QString>& dictionary) {
    QHash<QString, QString> folded;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        folded.insert(it.key().toLower(), *it);
    Catalog& c = catalog();
    const QWriteLocker locked(&c.lock);
    c.texts = std::move(folded);
}

void clear() { set({}); }

bool isTurkish() {
    Catalog& c = catalog();
    const QReadLocker locked(&c.lock);
    return c.texts.isEmpty();
}

bool find(QStringView key, QString* value) {
    Catalog& c = catalog();
    const QReadLocker locked(&c.lock);
    if (c.texts.isEmpty()) return false;
    const auto found = c.texts.constFind(key.toString().toLower());
    if (found == c.texts.cend()) return false;
    *value = *found;
    return true;
}

QString withEdges(QStringView turkish, const QString& text) {
    qsizetype lead = 0, trail = 0;
    while (lead < turkish.size() && turkish[lead].isSpace()) ++lead;
    while (trail < turkish.size() - lead && turkish[turkish.size() - 1 - trail].isSpace()) ++trail;
    return turkish.left(lead).toString() + text.trimmed() + turkish.right(trail).toString();
}

QString fill(QStringView pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Only one digit is read, so "%12" becomes the first argument followed by "2". "%0" and a
        // lone "%" are copied as they are, and a number past the end of `args` gives an empty
        // string through QStringList::value.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1].isDigit() &&
            pattern[i + 1] != u'0') {
            out += args.value(pattern[i + 1].digitValue() - 1);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

QString text(QStringView key, QStringView turkish) {
    QString value;
    return find(key, &value) ? withEdges(turkish, value) : turkish.toString();
}
}  // namespace TextCatalog
