/*
 * Sends plain HTTP posts for gateways that bypass the SOAP client: an XML document filled from a
 * template, or an HTML form body. Both paths use configure for HTTP/1.0, a fixed user agent and a
 * receive timeout. Both use bodyOrStatusError to turn a non-2xx answer into an error.
 * PostXmlDocument makes a fresh client for each call. FormPoster keeps one client for its lifetime
 * and wraps every failure in an operator-facing error built from the original.
 */
#include "gateways/HttpPost.h"

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "gateways/soap/XmlText.h"
#include "settings/Settings.h"

namespace {
const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

void configure(HttpClient& client, int receiveTimeoutMs) {
    client.setHttp10(true);
    client.setUserAgent(kUserAgent);
    client.setReceiveTimeout(receiveTimeoutMs);
}

// An error status came after the whole request: the provider may have taken it.
QString bodyOrStatusError(const HttpResponse& answer) {
    // Any status outside 200–299, including 1xx and 3xx, counts as failure. The error is marked
    // outcome-unknown because the request was already sent.
    if (answer.status < 200 || answer.status > 299) {
        HttpError error(QString::fromLatin1(answer.statusLine));
        error.setOutcomeUnknown();
        throw error;
    }
    return answer.text();
}
}  // namespace

QString FoldTurkishLetters(const QString& text) {
    // The two strings pair up by index, so the letter at position i in from becomes to[i]; for
    // example "Ş" at index 0 becomes "S".
    static const QString from = QStringLiteral("ŞşĞğİıÇçÖöÜü");
    static const QString to = QStringLiteral("SsGgIiCcOoUu");
    QString out = text;
    for (QChar& c : out)
        if (const qsizetype i = from.indexOf(c); i >= 0) c = to[i];
    return out;
}

QString fillTemplate(const QString& templ, const AppSettings& s, const QString& phone,
                     const QString& text, bool fold) {
    QString out = templ;
    // Each value is escaped before insertion, so characters such as '<' or '&' in a message appear
    // as text in the XML.
    out.replace(QStringLiteral("[UNAME]"), soap::xmlEscape(s.userName));
    out.replace(QStringLiteral("[PWD]"), soap::xmlEscape(s.password));
    out.replace(QStringLiteral("[ORG]"), soap::xmlEscape(s.sender));
    out.replace(QStringLiteral("[TEL]"), soap::xmlEscape(phone));
    out.replace(QStringLiteral("[MSG]"), soap::xmlEscape(fold ? FoldTurkishLetters(text) : text));
    return out;
}

QString PostXmlDocument(const QString& address, const QString& document) {
    HttpClient client;
    configure(client, kXmlPostTimeoutMs);
    return bodyOrStatusError(
        client.post(address, document.toUtf8(),
                    {{"Content-Type", "text/xml; charset=UTF-8"}, {"Accept", kAccept}}));
}

QByteArray encodeFormFields(const QStringList& fields) {
    // Keeps ASCII letters, digits and "*-._" and turns a space into '+'. Every other UTF-8 byte
    // becomes %XX in upper-case hex; for example "ç" (bytes C3 A7) becomes "%C3%A7".
    const auto encode = [](const QString& s) {
        QByteArray out;
        for (char b : s.toUtf8()) {
            const auto u = static_cast<unsigned char>(b);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                u == '*' || u == '-' || u == '.' || u == '_')
                out += char(u);
            else if (u == ' ')
                out += '+';
            else
                out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        return out;
    };
    QList<QByteArray> parts;
    for (const QString& line : fields) {
        // Splits at the first '=' only. "a=b=c" gives name "a" and value "b=c", encoded as
        // "a=b%3Dc". A line with no '=' such as "flag" gives "flag=".
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        parts << encode(name) + '=' + encode(value);
    }
    return parts.join('&');
}

// The same client is kept in ht_ for every later post.
FormPoster::FormPoster() { configure(ht_, kFormReadTimeoutMs); }

QString FormPoster::PostFormFields(const QString& iniPath, const QStringList& fields) {
    const QString address = readSetting(iniPath, Keys::PostUrl);
    try {
        // The read timeout is set again before every post, not only in the constructor.
        ht_.setReceiveTimeout(kFormReadTimeoutMs);
        return bodyOrStatusError(
            ht_.post(address, encodeFormFields(fields),
                     {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", kAccept}}));
    } catch (const std::exception& e) {
        // Any std::exception, including a status error from bodyOrStatusError, becomes one
        // OperatorError whose text starts with the address.
        OperatorError error(u'<' + address + tx(u"Text.PageNotOpened", u"> Sayfa Açılamadı.") +
                            errorText(e));
        // Built from the caught error through takeExchangeOf before it is thrown in its place.
        error.takeExchangeOf(e);
        throw error;
    }
}
