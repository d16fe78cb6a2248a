/*
 * Stores and checks the access password as a PBKDF2-SHA256 hash in the settings file. hash makes a
 * new value with a fresh salt, and parse splits a stored value and rejects anything outside the
 * limits. readable and verify both rest on parse, while stored and store read and write the value
 * through IniFile.
 */
#include "console/AccessPassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <optional>

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// A stored value with fewer iterations than this counts as unreadable, so a hand-edited lower
// count is not accepted.
constexpr int kMinIterations = 100000;
constexpr int kMaxIterations = 10000000;  // a hand-edited value must not hang the window
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Every byte is compared before deciding, so the time taken does not depend on where the first
    // difference lies.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray fromBase64(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Invalid base64 yields an empty array, which then fails the size checks in parse.
    return decoded ? *decoded : QByteArray();
}
struct Parsed {
    int iterations;
    QByteArray salt;
    QByteArray hash;
};

std::optional<Parsed> parse(const QString& stored) {
    const QStringList parts = stored.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    bool ok = false;
    // "pbkdf2-sha256$120000$<salt>$<hash>" splits into four parts; a fifth '$' or another scheme
    // name fails.
    Parsed h{parts[1].toInt(&ok), fromBase64(parts[2]), fromBase64(parts[3])};
    if (!ok || h.iterations < kMinIterations || h.iterations > kMaxIterations ||
        h.salt.size() < kSaltBytes || h.hash.size() != kHashBytes)
        return std::nullopt;
    return h;
}
}  // namespace

namespace AccessPassword {

QString hash(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange writes whole 32-bit words, so the 16 bytes are filled as four words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, kIterations).toBase64())}
        .join(u'$');
}

bool readable(const QString& stored) { return parse(stored).has_value(); }

Check verify(const QString& stored, const QString& password) {
    const auto h = parse(stored);
    if (!h) return Check::Unreadable;
    return sameBytes(derive(password, h->salt, h->iterations), h->hash) ? Check::Match
                                                                        : Check::Mismatch;
}

QString stored(const QString& iniPath) {
    const SettingKey& key = Keys::AccessPasswordHash;
    return IniFile::load(resolveSettingsPath(iniPath))
        .value(key.section.toString(), key.key.toString())
        .value_or(QString());
}

void store(const QString& iniPath, const QString& password) {
    const SettingKey& key = Keys::AccessPasswordHash;
    IniFile ini = IniFile::load(resolveSettingsPath(iniPath));
    ini.setValue(key.section.toString(), key.key.toString(),
                 password.isEmpty() ? QString() : hash(password));
    ini.save();
}

}  // namespace AccessPassword
