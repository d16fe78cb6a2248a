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
}  // namespace

QString TextDef::text() const { return TextCatalog::text(key, turkish); }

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

QString text(QStringView key, QStringView turkish) {
    QString value;
    return find(key, &value) ? withEdges(turkish, value) : turkish.toString();
}
}  // namespace TextCatalog
