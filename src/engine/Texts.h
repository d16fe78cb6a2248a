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

inline QString refusedCount(int count) {
    return QStringLiteral(" (%1 Adet SMS Sağlayıcı Tarafından Reddedildi)").arg(count);
}

// "dd.MM HH:mm", when a waiting row is tried again.
inline QString when(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

inline QString rowRefused(const QString& key, const QString& fault, const QDateTime& next) {
    return QStringLiteral(
               "Kayıt %1 sağlayıcı tarafından reddedildi, %2 sonrasında yeniden "
               "denenecek: %3")
        .arg(key, when(next), fault);
}

inline QString rowHeld(const QString& key, const QString& reason) {
    return QStringLiteral(
               "Kayıt %1 bekletiliyor: operatör yeniden gönderene kadar gönderilmeyecek "
               "(telvora --release %1). Son hata: %2")
        .arg(key, reason);
}

inline QString controlCharactersDropped(const QString& key, int count) {
    return QStringLiteral(
               "Kayıt %1: metindeki %2 denetim karakteri (NUL gibi) sağlayıcının XML "
               "isteğinde taşınamadığı için çıkarılarak gönderiliyor")
        .arg(key)
        .arg(count);
}

inline QString invalidText(const QString& key) {
    return QStringLiteral(
               "Kayıt %1: metinde geçersiz UTF-8 baytları var; yerlerine U+FFFD (�) "
               "gidiyor, bu da mesajı UCS-2'ye çevirip parça sayısını artırır")
        .arg(key);
}

inline QString clockMovedBack(const QDateTime& before, const QDateTime& now) {
    return QStringLiteral(
               "Saat geri alındı (%1 → %2): bekleyen yeniden denemeler kendi "
               "bekleme sürelerine göre yeniden hesaplandı")
        .arg(when(before), when(now));
}

inline QString ledgerRecreated(int entries) {
    return QStringLiteral(
               "TELVORA_DELIVERY tablosu silinmişti; yeniden oluşturuldu ve bu sürecin "
               "bildiği %1 kayıt (gönderilmekte, gönderilip işaretlenmemiş, bekleyen) "
               "gönderimden önce yazıldı")
        .arg(entries);
}

inline QString columnsRestored(const QString& table) {
    return QStringLiteral(
               "%1 tablosunda eksik yanıt sütunları yeniden eklendi; işaretlenemeyen "
               "satırlar sonraki turda işaretlenir")
        .arg(table);
}

inline QString columnsNotRestored(const QString& table, const QString& error) {
    return QStringLiteral("%1 tablosunda eksik yanıt sütunları eklenemedi: %2").arg(table, error);
}

inline QString tableLostInCycle(const QString& table) {
    return QStringLiteral(
               "%1 tablosunun gönderim hakkı bu süreçten çıktı; başka bir dağıtıcı "
               "göndermesin diye bu turda başka satır gönderilmiyor")
        .arg(table);
}

inline QString strayStatuses(const QString& table, const QString& status, int rows) {
    return QStringLiteral(
               "%1 tablosunda %2 satırın %3 değeri ne 0 ne 1 (boş ya da başka bir değer): bu "
               "satırlar hiçbir listede görünmez ve gönderilmez; gönderilmeleri için %3=0 yapın")
        .arg(table)
        .arg(rows)
        .arg(status);
}

inline QString outcomeUnknown(const QString& key, const QString& error, const QDateTime& next) {
    return QStringLiteral(
               "Kayıt %1 sağlayıcıya gitti ama yanıtı alınamadı; mesaj ulaşmış olabilir. "
               "İki kez gitmesin diye %2 öncesinde yeniden gönderilmeyecek: %3")
        .arg(key, when(next), error);
}

inline QString ledgerRefused(const QString& key, const QString& error) {
    return QStringLiteral(
               "Kayıt %1 gönderilmedi: teslim defterine (TELVORA_DELIVERY) yazılamadı, "
               "veritabanı yazma kabul etmiyor: %2")
        .arg(key, error);
}

inline QString refusingSameFault(int rows) {
    return QStringLiteral(
               "Sağlayıcı art arda %1 mesajı aynı hatayla reddetti; bu döngüde o hatayla "
               "reddedilmiş kayıtlar yeniden denenmeyecek, yeni kayıtlar gönderiliyor.")
        .arg(rows);
}

inline QString refusingEverything(int rows) {
    return QStringLiteral(
               "Sağlayıcı art arda %1 mesajı aynı hatayla reddetti; bu döngüde "
               "gönderim durduruldu.")
        .arg(rows);
}

inline QString sentNotMarked(const QString& key, const QString& error) {
    return QStringLiteral(
               "Kayıt %1 gönderildi ama gönderildi olarak işaretlenemedi; yeniden "
               "gönderilmeyecek, işaretleme sonraki döngülerde yeniden denenecek: %2")
        .arg(key, error);
}

inline QString logRowFailed(const QString& key, const QString& error) {
    return QStringLiteral("Kayıt %1 gönderildi ve işaretlendi, LOG satırı yazılamadı: %2")
        .arg(key, error);
}

inline QString unmarkedNotSaved(const QString& key, const QString& error) {
    return QStringLiteral(
               "Kayıt %1 gönderildi ama teslim defterine de yazılamadı; bu çalışma boyunca "
               "yeniden gönderilmeyecek, Telvora yeniden başlarsa sonucu belirsiz sayılacak: %2")
        .arg(key, error);
}

inline QString markedLate(const QString& key) {
    return QStringLiteral("Kayıt %1 gönderildi olarak işaretlendi.").arg(key);
}

inline QString noKey(const QString& keyField, const QString& phone) {
    return QStringLiteral(
               "%1 numarasına giden kaydın %2 alanı boş; kayıt işaretlenemeyeceği için "
               "gönderilmedi.")
        .arg(phone, keyField);
}

inline QString otherDispatcher(const QString& table, const QString& holder) {
    return QStringLiteral(
               "%1 tablosundan başka bir Telvora gönderiyor%2; bu Telvora gönderim "
               "yapmıyor ve o durunca gönderimi devralacak.")
        .arg(table, holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

inline QString lockFileLost(const QString& table) {
    return QStringLiteral(
               "%1 tablosunun kilit dosyası silinmiş ya da değiştirilmiş; başka bir Telvora "
               "gönderiyor olabilir. Bu turda gönderim yapılmadı, kilit yeniden alınıyor.")
        .arg(table);
}

inline QString tookOver(const QString& table) {
    return QStringLiteral("%1 tablosundan gönderim bu Telvora'ya geçti.").arg(table);
}

inline QString notMobile(const QString& phone, const QString& reason) {
    if (phone.trimmed().isEmpty())
        return QStringLiteral("Cep telefonu numarası olamaz: %1").arg(reason);
    return QStringLiteral("%1 cep telefonu numarası olamaz: %2").arg(phone, reason);
}

// With the hold off the row goes all the same: the provider decides.
inline QString notMobileSent(const QString& key, const QString& phone, const QString& reason) {
    return QStringLiteral("Kayıt %1: %2; yine de gönderiliyor, kararı sağlayıcı verir.")
        .arg(key, notMobile(phone, reason));
}

inline QString unknownRegion(const QString& region) {
    return QStringLiteral(
               "\"Numara Bolgesi\" ayarındaki bölge tanınmıyor: \"%1\" (örnek: TR); mobil olmayan "
               "numaralar bekletilmeden gönderiliyor.")
        .arg(region);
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

inline QString databaseReplaced(const QString& file) {
    return QStringLiteral(
               "Veritabanı dosyası %1 silinmiş ya da yerine başka bir dosya konmuş; "
               "yolundaki dosya yeniden açıldı.")
        .arg(file);
}
// The status bar while a message is typed: room left in its last part, its parts.
inline QString partsLeft(const QString& left, const QString& parts, const QString& encoding) {
    return QStringLiteral("Kalan: %1 | %2 parça (%3)").arg(left, parts, encoding);
}

// The window's status bar: pending rows, today's sent rows and parts, the
// last and next cycle; then the held rows and the last error when there are.
inline QString figures(const QString& pending, const QString& sent, const QString& parts,
                       const QString& last, const QString& next) {
    return QStringLiteral("Bekleyen: %1 | Bugün: %2 (%3 parça) | Son: %4 | Sonraki: %5")
        .arg(pending, sent, parts, last, next);
}
inline QString figuresHeld(const QString& held) {
    return QStringLiteral(" | Bekletilen: %1").arg(held);
}
inline const QString kFiguresError = QStringLiteral(" | Hata: ");

// The window's command that sends held rows again.
inline const QString kNoneHeld = QStringLiteral("Bekletilen satır yok.");
// %1: how many rows.
inline const QString kReleaseAll = QStringLiteral(
    "Seçili satırlarda bekletilen yok. Bekletilen %1 satırın tümü yeniden gönderilsin mi?");
inline const QString kReleased = QStringLiteral("%1 satır yeniden gönderilecek (sonraki turda).");
}  // namespace Texts
