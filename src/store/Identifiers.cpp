#include "store/Identifiers.h"

#include <QRegularExpression>

#include "core/Errors.h"
#include "core/TextCatalog.h"

bool isSafeIdentifier(const QString& name) {
    // In brackets SQL Server takes any character; only a single ']' ends the
    // name, and "]]" stands for one. Control characters are never a name's.
    static const QString bracketed = QStringLiteral(R"(\[(?:[^\]\x{0}-\x{1f}]|\]\])+\])");
    static const QString plain = QStringLiteral(R"([\p{L}_#][\p{L}\p{N}_$#]*)");
    static const QString part = QStringLiteral("(?:%1|%2)").arg(bracketed, plain);
    static const QRegularExpression pattern(QStringLiteral("^%1(?:\\.%1)*$").arg(part));
    return pattern.match(name).hasMatch();
}

const QString& requireIdentifier(const QString& name, const QString& role) {
    if (!isSafeIdentifier(name))
        raiseError(tx(u"Text.BadIdentifier",
                      u"Geçersiz %1 adı: \"%2\" (harf, rakam, _, $, # kullanılabilir; "
                      u"başka karakterler köşeli parantez içinde)")
                       .arg(role, name));
    return name;
}
