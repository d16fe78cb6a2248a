#include "store/ConnectionString.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

#include "core/Errors.h"
#include "core/TextCatalog.h"

namespace {
using Pairs = QMap<QString, QString>;  // key folded to lower case

struct Segment {
    QString key;    // folded to lower case
    QString value;  // quotes and braces taken off, doubled ones made single
    QString raw;    // "key=value" as written
};

// Reads a value opened by `open` at text[j]; returns the index after it. A
// doubled closing character stands for itself ("" in quotes, }} in braces);
// an unclosed one runs to the end.
qsizetype readEnclosed(const QString& text, qsizetype j, QString* value) {
    const QChar open = text[j];
    const QChar close = open == u'{' ? QChar(u'}') : open;
    for (qsizetype i = j + 1; i < text.size(); ++i) {
        if (text[i] != close) {
            value->append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == close) {
            value->append(close);
            ++i;
        } else {
            return i + 1;
        }
    }
    return text.size();
}

// Splits "k=v;k=v", honouring {braced} and "quoted" values.
QList<Segment> segments(const QString& text) {
    QList<Segment> list;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0) break;
        Segment s{text.mid(i, eq - i).trimmed().toLower(), {}, {}};
        qsizetype j = eq + 1;
        while (j < text.size() && text[j] == u' ') ++j;
        const QChar open = j < text.size() ? text[j] : QChar();
        qsizetype end = j;
        if (open == u'{' || open == u'"' || open == u'\'') {
            end = readEnclosed(text, j, &s.value);
            const qsizetype semi = text.indexOf(u';', end);
            end = semi < 0 ? text.size() : semi;
        } else {
            const qsizetype semi = text.indexOf(u';', j);
            end = semi < 0 ? text.size() : semi;
            s.value = text.mid(j, end - j).trimmed();
        }
        s.raw = text.mid(i, end - i).trimmed();
        if (s.raw.startsWith(u';')) s.raw.remove(0, 1);
        if (!s.key.isEmpty()) list << s;
        i = end + 1;
    }
    return list;
}

Pairs parse(const QString& text) {
    Pairs pairs;
    for (const Segment& s : segments(text)) pairs.insert(s.key, s.value);
    return pairs;
}

QString first(const Pairs& p, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (p.contains(QLatin1String(k))) return p.value(QLatin1String(k));
    return {};
}

// An ODBC attribute value, braced when it holds characters ODBC treats specially.
QString odbcValue(const QString& v) {
    if (!v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && v.trimmed() == v) return v;
    QString escaped = v;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

// Where the value after a password key ends: the next ';' outside quotes or
// braces, or the end of the text when a quote or brace is left open.
qsizetype endOfSecret(const QString& text, qsizetype from) {
    QChar close;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!close.isNull()) {
            if (c != close) continue;
            // A doubled closer stands for itself inside braces.
            if (close == u'}' && i + 1 < text.size() && text[i + 1] == u'}')
                ++i;
            else
                close = QChar();
        } else if (c == u'"' || c == u'\'') {
            close = c;
        } else if (c == u'{') {
            close = u'}';
        } else if (c == u';') {
            return i;
        }
    }
    return text.size();
}

// Hides whatever follows a password key (Password, Pwd, any case, with or
// without '='), however the string is shaped, so an error can quote it.
QString maskPasswords(QString text) {
    static const QRegularExpression key(QStringLiteral("password|pwd"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto m = key.match(text); m.hasMatch(); m = key.match(text, m.capturedEnd())) {
        const qsizetype from = m.capturedEnd();
        const qsizetype to = endOfSecret(text, from);
        if (to > from) text.replace(from, to - from, QStringLiteral("=***"));
    }
    return text;
}

[[noreturn]] void refuse(const QString& why) {
    raiseError(tx(u"Text.ConnRefused", u"Bağlantı dizesi açılamıyor: %1").arg(why));
}

bool isWindowsAuthentication(const Pairs& p) {
    const QString sspi = first(p, {"integrated security", "trusted_connection"}).toLower();
    return sspi == u"sspi" || sspi == u"true" || sspi == u"yes";
}

bool isYes(const QString& value) {
    const QString v = value.trimmed().toLower();
    return v == u"yes" || v == u"true" || v == u"1" || v == u"mandatory";
}

// OLE DB's encryption keys in FreeTDS's terms. FreeTDS takes no certificate
// authority from a connection string, so an encryption that must check the
// server's certificate is refused rather than made without the check.
QString encryptionOf(const Pairs& p) {
    const QString encrypt = first(p, {"encrypt", "use encryption for data"}).trimmed().toLower();
    const bool trust = isYes(first(p, {"trustservercertificate", "trust server certificate"}));
    if (encrypt.isEmpty() || encrypt == u"no" || encrypt == u"false" || encrypt == u"0" ||
        encrypt == u"optional")
        return {};
    if (encrypt == u"strict")
        refuse(tx(u"Text.ConnStrict",
                  u"\"Encrypt=Strict\" (TDS 8) FreeTDS ile kurulamaz; sunucuda "
                  u"\"Force Strict Encryption\" kapalıyken \"Encrypt=yes\" kullanın"));
    if (!isYes(encrypt))
        refuse(tx(u"Text.ConnEncryptValue",
                  u"\"Encrypt\" değeri \"%1\" anlaşılamadı (yes, no, mandatory, "
                  u"optional)")
                   .arg(encrypt));
    if (!trust)
        refuse(tx(u"Text.ConnNoTrust",
                  u"şifreli bağlantı istendi ama FreeTDS sunucu sertifikasını bağlantı dizesinden "
                  u"denetleyemez: sertifikayı denetlemeden şifrelemek için "
                  u"\"TrustServerCertificate=yes\" ekleyin, ya da /etc/freetds/freetds.conf içinde "
                  u"\"ca file\" veren bir sunucu bölümüne ODBC veri kaynağıyla (DSN=) bağlanın"));
    return QStringLiteral("Encryption=require");
}

ConnectionTarget sqlServer(const Pairs& p) {
    if (isWindowsAuthentication(p))
        refuse(tx(u"Text.ConnNoSspi",
                  u"Windows tümleşik kimlik doğrulaması (Integrated Security=SSPI) bu sistemde "
                  u"desteklenmiyor; \"User ID\" ve \"Password\" ile bir SQL Server oturumu ya da "
                  u"\"User ID=ETKİ_ALANI\\kullanıcı\" biçiminde bir Windows oturumu (NTLM) verin"));
    const QString encryption = encryptionOf(p);
    QString server = first(p, {"data source", "server", "address", "addr"});
    if (server.isEmpty())
        refuse(tx(u"Text.ConnNoServer", u"SQL Server için \"Data Source\" (sunucu adı) yok"));
    if (server.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) server = server.mid(4);
    QString port;
    if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    const QString host = server.section(u'\\', 0, 0);
    if (host == u"." || host.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
        server.replace(0, host.size(), QStringLiteral("127.0.0.1"));

    QStringList parts{QStringLiteral("DRIVER={FreeTDS}"),
                      QStringLiteral("SERVER=") + odbcValue(server)};
    if (!port.isEmpty())
        parts << QStringLiteral("PORT=") + odbcValue(port);
    else if (!server.contains(u'\\'))
        parts << QStringLiteral("PORT=1433");
    if (const QString db = first(p, {"initial catalog", "database"}); !db.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(db);
    parts << QStringLiteral("UID=") + odbcValue(first(p, {"user id", "uid", "user"}))
          << QStringLiteral("PWD=") + odbcValue(first(p, {"password", "pwd"}))
          // A fixed protocol version: with "auto" FreeTDS ignores the login time-out
          // and waits for ever on a server that accepts and never answers. Older
          // servers answer 7.4 with their own version.
          << QStringLiteral("TDS_Version=7.4")
          // Seconds a statement may wait for the server's answer.
          << QStringLiteral("Timeout=%1").arg(kOdbcQueryTimeoutSeconds)
          << QStringLiteral("ClientCharset=UTF-8")
          // So that a DBA sees whose sessions these are.
          << QStringLiteral("APP=Telvora");
    if (!encryption.isEmpty()) parts << encryption;
    return {ConnectionTarget::Kind::Odbc, parts.join(u';'), ConnectionTarget::Dialect::SqlServer};
}

ConnectionTarget odbcDataSource(const Pairs& p) {
    // "Extended Properties" of MSDASQL carries a whole ODBC string.
    if (const QString ext = first(p, {"extended properties"}); !ext.isEmpty())
        return {ConnectionTarget::Kind::Odbc, ext, ConnectionTarget::Dialect::AskDriver};
    const QString dsn = first(p, {"data source", "dsn"});
    if (dsn.isEmpty())
        refuse(tx(u"Text.ConnNoDsn", u"MSDASQL için \"Data Source\" (ODBC veri kaynağı adı) yok"));
    QStringList parts{QStringLiteral("DSN=") + odbcValue(dsn)};
    if (const QString uid = first(p, {"user id", "uid"}); !uid.isEmpty())
        parts << QStringLiteral("UID=") + odbcValue(uid);
    if (const QString pwd = first(p, {"password", "pwd"}); !pwd.isEmpty())
        parts << QStringLiteral("PWD=") + odbcValue(pwd);
    return {ConnectionTarget::Kind::Odbc, parts.join(u';'), ConnectionTarget::Dialect::AskDriver};
}

ConnectionTarget sqlite(const Pairs& p, const QString& baseDir) {
    const QString file = first(p, {"data source", "database"});
    if (file.isEmpty())
        refuse(tx(u"Text.ConnNoFile", u"SQLite için \"Data Source\" (dosya adı) yok"));
    return {ConnectionTarget::Kind::Sqlite, QDir(baseDir).absoluteFilePath(file),
            ConnectionTarget::Dialect::Sqlite};
}
}  // namespace

ConnectionTarget translateConnectionString(const QString& connectionString,
                                           const QString& baseDir) {
    const QString text = connectionString.trimmed();
    if (text.isEmpty()) refuse(tx(u"Text.ConnEmpty", u"\"ConnectionStr\" boş"));
    const Pairs pairs = parse(text);
    const bool odbc =
        !pairs.contains(QStringLiteral("provider")) &&
        (pairs.contains(QStringLiteral("driver")) || pairs.contains(QStringLiteral("dsn")) ||
         pairs.contains(QStringLiteral("filedsn")));
    if (odbc) {
        // FreeTDS speaks only to SQL Server (and Sybase, which shares its dialect).
        const bool tds =
            pairs.value(QStringLiteral("driver")).compare(u"FreeTDS", Qt::CaseInsensitive) == 0;
        const bool named = pairs.contains(QStringLiteral("app"));
        return {ConnectionTarget::Kind::Odbc,
                tds && !named ? text + QStringLiteral(";APP=Telvora") : text,
                tds ? ConnectionTarget::Dialect::SqlServer : ConnectionTarget::Dialect::AskDriver};
    }
    const QString provider = pairs.value(QStringLiteral("provider")).trimmed();
    const QString p = provider.toUpper();
    if (p.startsWith(u"SQLITE")) return sqlite(pairs, baseDir);
    if (p.startsWith(u"MSDASQL")) return odbcDataSource(pairs);
    if (p.startsWith(u"SQLOLEDB") || p.startsWith(u"SQLNCLI") || p.startsWith(u"MSOLEDBSQL"))
        return sqlServer(pairs);
    if (provider.isEmpty())
        refuse(tx(u"Text.ConnNoProvider", u"\"Provider=\", \"Driver=\" ya da \"DSN=\" içermeli"));
    refuse(tx(u"Text.ConnBadProvider",
              u"desteklenmeyen sağlayıcı \"%1\" (SQLite, MSDASQL, SQLOLEDB, SQLNCLI, "
              u"MSOLEDBSQL kullanılabilir)")
               .arg(maskPasswords(provider)));
}

QString qodbcDatabaseName(const QString& odbcString) {
    // Qt's ODBC driver passes a string naming a driver or server as it is,
    // treats one holding ".dsn" as a file data source, and puts "DSN=" in
    // front of anything else.
    const QList<Segment> parts = segments(odbcString);
    const auto named = [&](const char* key) {
        return std::find_if(parts.begin(), parts.end(),
                            [&](const Segment& s) { return s.key == QLatin1String(key); });
    };
    const bool fileDsn = odbcString.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive);
    const bool passedAsIs = odbcString.contains(QStringLiteral("driver="), Qt::CaseInsensitive) ||
                            odbcString.contains(QStringLiteral("server="), Qt::CaseInsensitive);
    const char* prefixKey = fileDsn ? "filedsn" : "dsn";
    if (passedAsIs && !fileDsn) return odbcString;
    const auto source = named(prefixKey);
    if (source == parts.end())
        refuse(fileDsn ? tx(u"Text.ConnFileDsn",
                            u"\".dsn\" geçen bir ODBC dizesi \"FILEDSN=\" ile "
                            u"dosya veri kaynağını adlamalı")
                       : tx(u"Text.ConnNoOdbcTarget",
                            u"ODBC dizesinde \"DSN=\", \"Driver=\" ya da "
                            u"\"Server=\" yok"));
    // The data source's name first, without its key: Qt adds the key.
    QStringList rest{source->raw.mid(source->raw.indexOf(u'=') + 1).trimmed()};
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (it != source) rest << it->raw;
    return rest.join(u';');
}

QString maskSecrets(const QString& text, const QString& connectionString) {
    QString masked = text;
    QList<Segment> parts = segments(connectionString);
    // MSDASQL carries a whole ODBC string in one value.
    for (const Segment& s : segments(connectionString))
        if (s.key == u"extended properties") parts << segments(s.value);
    for (const Segment& s : parts) {
        if (s.key != u"password" && s.key != u"pwd") continue;
        const QString written = s.raw.mid(s.raw.indexOf(u'=') + 1).trimmed();
        for (const QString& secret : {written, s.value, odbcValue(s.value)})
            // Shorter ones would blot out ordinary words; the key pass below
            // still hides them after their key.
            if (secret.size() >= 3) masked.replace(secret, QStringLiteral("***"));
    }
    static const QRegularExpression key(QStringLiteral("(password|pwd)\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    // A string too broken to parse still names its secrets after their keys.
    for (auto m = key.match(connectionString); m.hasMatch();
         m = key.match(connectionString, m.capturedEnd())) {
        const qsizetype from = m.capturedEnd();
        const QString secret =
            connectionString.mid(from, endOfSecret(connectionString, from) - from).trimmed();
        if (secret.size() >= 3) masked.replace(secret, QStringLiteral("***"));
    }
    for (auto m = key.match(masked); m.hasMatch(); m = key.match(masked, m.capturedEnd())) {
        const qsizetype from = m.capturedEnd();
        if (QStringView(masked).mid(from).startsWith(u"***")) continue;
        const qsizetype to = endOfSecret(masked, from);
        if (to > from) masked.replace(from, to - from, QStringLiteral("***"));
    }
    return masked;
}

QString connectHint(const QString& odbcString) {
    const Pairs p = parse(odbcString);
    const QString server = first(p, {"server", "servername"});
    if (!server.contains(u'\\') || p.contains(QStringLiteral("port"))) return {};
    return tx(u"Text.ConnNamedInstance",
              u" (adlandırılmış örnek \"%1\": FreeTDS portunu sunucudaki SQL Server Browser "
              u"hizmetine UDP 1434 üzerinden sorar; o hizmet kapalıysa ya da güvenlik duvarı "
              u"engelliyorsa portu \"Data Source=SUNUCU,PORT\" ile verin. SQL Server Express'te "
              u"TCP/IP kapalı gelir: SQL Server Configuration Manager'da açılmalı)")
        .arg(server);
}
