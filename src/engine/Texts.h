#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Texts the engine shows the operator, exactly as they stand.
namespace Texts {
inline const QString kCredentialsMissing = QStringLiteral(
    "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz.");
inline const QString kNothingToSend = QStringLiteral(" : Gönderilecek Kayıt Bulunumadı");
inline const QString kRunning = QStringLiteral("Gönderim Aktif ...");
inline const QString kStopped = QStringLiteral("Gönderim Durduruldu ...");
inline const QString kCaptionStop = QStringLiteral("Gönderimi  Durdur");
inline const QString kCaptionStart = QStringLiteral("Gönderimi Başlat");
inline const QString kStopFirst = QStringLiteral("Önce Taramayı Durdurunuz !");

inline QString totalSent(int count) {
    return QStringLiteral(" Toplam %1 Adet SMS Gönderildi...").arg(count);
}

inline QString unknownProvider(const QString& selector) {
    return QStringLiteral("Tanımsız SMS firması: %1").arg(selector);
}

inline QString intervalLabel(const QString& seconds) {
    return QStringLiteral("Süre : %1 sn.").arg(seconds);
}

// The system's long time format, as the log row and status texts use it.
inline QString longTime(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// "<short date> <long time>", the stamp in front of the cycle's status texts.
inline QString stamp(const QDateTime& now = QDateTime::currentDateTime()) {
    return QLocale::system().toString(now.date(), QLocale::ShortFormat) + u' ' +
           longTime(now.time());
}
}  // namespace Texts
