#include "store/Identifiers.h"

#include <QRegularExpression>

#include "core/Errors.h"
#include "core/TextCatalog.h"

namespace {
// In the order of IdentifierRole.
constexpr TextDef kRoles[] = {
    {u"Text.RoleTable", u"tablo"},
    {u"Text.RoleField", u"alan"},
    {u"Text.RoleKeyField", u"anahtar alan"},
    {u"Text.RoleStatusField", u"durum alanı"},
    {u"Text.RoleStatusUpdateTable", u"durum güncelleme tablosu"},
    {u"Text.RoleMessageField", u"mesaj alanı"},
    {u"Text.RoleMessageTable", u"mesaj tablosu"},
    {u"Text.RoleDateField", u"tarih alanı"},
};
}  // namespace

bool isSafeIdentifier(const QString& name) {
    // In brackets SQL Server takes any character; only a single ']' ends the
    // name, and "]]" stands for one. Control characters are never a name's.
    static const QString bracketed = QStringLiteral(R"(\[(?:[^\]\x{0}-\x{1f}]|\]\])+\])");
    static const QString plain = QStringLiteral(R"([\p{L}_#][\p{L}\p{N}_$#]*)");
    static const QString part = QStringLiteral("(?:%1|%2)").arg(bracketed, plain);
    static const QRegularExpression pattern(QStringLiteral("^%1(?:\\.%1)*$").arg(part));
    return pattern.match(name).hasMatch();
}

const QString& requireIdentifier(const QString& name, IdentifierRole role) {
    if (!isSafeIdentifier(name))
        raiseError(tx(u"Text.BadIdentifier",
                      u"Geçersiz %1 adı: \"%2\" (harf, rakam, _, $, # kullanılabilir; "
                      u"başka karakterler köşeli parantez içinde)")
                       .arg(kRoles[int(role)].text(), name));
    return name;
}
