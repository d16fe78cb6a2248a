#include "store/Identifiers.h"

#include <QRegularExpression>

#include "core/Errors.h"

bool isSafeIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:\[[\p{L}\p{N}_$# ]+\]|[\p{L}_#][\p{L}\p{N}_$#]*)(?:\.(?:\[[\p{L}\p{N}_$# ]+\]|[\p{L}_#][\p{L}\p{N}_$#]*))*$)"));
    return pattern.match(name).hasMatch();
}

const QString& requireIdentifier(const QString& name, const QString& role) {
    if (!isSafeIdentifier(name))
        RaiseError(QStringLiteral("Geçersiz %1 adı: \"%2\" (harf, rakam, _, $, # kullanılabilir)")
                       .arg(role, name));
    return name;
}
