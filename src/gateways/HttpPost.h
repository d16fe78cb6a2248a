#pragma once

#include <QString>
#include <QStringList>

#include "net/HttpClient.h"
#include "settings/AppSettings.h"

// Replaces the twelve Turkish letters by their plain Latin ones; length stays.
QString FoldTurkishLetters(const QString& text);

// Fills "[UNAME]", "[PWD]", "[ORG]", "[TEL]", then "[MSG]" (folded when asked),
// each value escaped for XML, one replacement after another.
QString fillTemplate(const QString& templ, const AppSettings& s, const QString& phone,
                     const QString& text, bool fold);

// Posts an XML document over HTTP/1.0 with a client of its own; the answer
// body on a 2xx status, otherwise an error whose text is the status line.
QString PostXmlDocument(const QString& address, const QString& document);

// "name=value" lines as an HTML form body, percent-encoded in UTF-8.
QByteArray encodeFormFields(const QStringList& fields);

// The form post's client, kept for the life of the window or headless run so
// that cookies carry over between posts.
class FormPoster {
public:
    FormPoster();

    // Posts the fields to "SMS Post URL"; every failure becomes
    // "<address> Sayfa Açılamadı." followed by the failure's text.
    QString PostFormFields(const QString& iniPath, const QStringList& fields);

private:
    HttpClient ht_;
};

inline constexpr int kFormReadTimeoutMs = 5000;
inline constexpr int kXmlPostTimeoutMs = 30000;
