/*
 * Holds the engine's texts for the operator. TextDef constants pair a lookup key with the wording
 * written here and are handed on unformatted, so the window fills their placeholders later and
 * again when the language changes. The inline functions look a text up through tx by its key and
 * fill it with QString::arg at once, returning the finished string. A multi-argument arg call
 * fills %1, %2 and %3 in one pass, while chained arg calls each fill the lowest-numbered
 * placeholder left; that decides where each parameter lands.
 */
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "core/Errors.h"
#include "core/TextCatalog.h"

// Texts the engine shows the operator, each under its key, in the chosen language.
namespace Texts {
inline constexpr TextDef kCredentialsMissing{
    u"Text.CredentialsMissing",
    u"Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz."};
inline constexpr TextDef kNothingToSend{u"Text.NothingToSend", u" : Gönderilecek Kayıt Bulunumadı"};
inline constexpr TextDef kRunning{u"Text.Running", u"Gönderim Aktif ..."};
inline constexpr TextDef kStopped{u"Text.Stopped", u"Gönderim Durduruldu ..."};
inline constexpr TextDef kCaptionStop{u"Text.CaptionStop", u"Gönderimi  Durdur"};
inline constexpr TextDef kCaptionStart{u"Text.CaptionStart", u"Gönderimi Başlat"};
inline constexpr TextDef kStopFirst{u"Text.StopFirst", u"Önce Taramayı Durdurunuz !"};

// Like refusedCount, the result begins with a space; a count of 3 gives " Toplam 3 Adet SMS
// Gönderildi...".
inline QString totalSent(int count) {
    return tx(u"Text.TotalSent", u" Toplam %1 Adet SMS Gönderildi...").arg(count);
}

inline QString refusedCount(int count) {
    return tx(u"Text.RefusedCount", u" (%1 Adet SMS Sağlayıcı Tarafından Reddedildi)").arg(count);
}

// "dd.MM HH:mm", when a waiting row is tried again.
inline QString when(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

// The multi-argument arg puts the key, the next try time and the provider fault into %1, %2 and %3
// in one pass, so a % sign inside the fault is never taken for a placeholder.
inline QString rowRefused(const QString& key, const QString& fault, const QDateTime& next) {
    return tx(u"Text.RowRefused",
              u"Kayıt %1 sağlayıcı tarafından reddedildi, %2 sonrasında yeniden "
              u"denenecek: %3")
        .arg(key, when(next), fault);
}

// %1 appears twice, in the sentence and in the release command, and both take the key; %2 takes
// the last error.
inline QString rowHeld(const QString& key, const QString& reason) {
    return tx(u"Text.RowHeld",
              u"Kayıt %1 bekletiliyor: operatör yeniden gönderene kadar gönderilmeyecek "
              u"(telvora --release %1). Son hata: %2")
        .arg(key, reason);
}

// Chained arg calls: the first fills %1 with the key, and the second fills %2, the lowest
// placeholder then left, with the count.
inline QString controlCharactersDropped(const QString& key, int count) {
    return tx(u"Text.ControlCharactersDropped",
              u"Kayıt %1: metindeki %2 denetim karakteri (NUL gibi) sağlayıcının XML "
              u"isteğinde taşınamadığı için çıkarılarak gönderiliyor")
        .arg(key)
        .arg(count);
}

inline QString invalidText(const QString& key) {
    return tx(u"Text.InvalidText",
              u"Kayıt %1: metinde geçersiz UTF-8 baytları var; yerlerine U+FFFD (�) "
              u"gidiyor, bu da mesajı UCS-2'ye çevirip parça sayısını artırır")
        .arg(key);
}

// Both times go through when, so each carries the year and the minutes but no seconds.
inline QString clockMovedBack(const QDateTime& before, const QDateTime& now) {
    return tx(u"Text.ClockMovedBack",
              u"Saat geri alındı (%1 → %2): bekleyen yeniden denemeler kendi "
              u"bekleme sürelerine göre yeniden hesaplandı")
        .arg(when(before), when(now));
}

inline QString ledgerRecreated(int entries) {
    return tx(u"Text.LedgerRecreated",
              u"TELVORA_DELIVERY tablosu silinmişti; yeniden oluşturuldu ve bu sürecin "
              u"bildiği %1 kayıt (gönderilmekte, gönderilip işaretlenmemiş, bekleyen) "
              u"gönderimden önce yazıldı")
        .arg(entries);
}

inline QString columnsRestored(const QString& table) {
    return tx(u"Text.ColumnsRestored",
              u"%1 tablosunda eksik yanıt sütunları yeniden eklendi; işaretlenemeyen "
              u"satırlar sonraki turda işaretlenir")
        .arg(table);
}

inline QString columnsNotRestored(const QString& table, const QString& error) {
    return tx(u"Text.ColumnsNotRestored", u"%1 tablosunda eksik yanıt sütunları eklenemedi: %2")
        .arg(table, error);
}

inline QString tableLostInCycle(const QString& table) {
    return tx(u"Text.TableLostInCycle",
              u"%1 tablosunun gönderim hakkı bu süreçten çıktı; başka bir dağıtıcı "
              u"göndermesin diye bu turda başka satır gönderilmiyor")
        .arg(table);
}

// Chained arg calls fill the lowest placeholder left each time, so table goes to %1, rows to %2,
// and status to both %3 places. For table MSG, 4 rows and status SENT the text starts "MSG
// tablosunda 4 satırın SENT değeri" and ends "SENT=0 yapın". The parameters arrive as table,
// status, rows but are applied as table, rows, status.
inline QString strayStatuses(const QString& table, const QString& status, int rows) {
    return tx(u"Text.StrayStatuses",
              u"%1 tablosunda %2 satırın %3 değeri ne 0 ne 1 (boş ya da başka bir değer): bu "
              u"satırlar hiçbir listede görünmez ve gönderilmez; gönderilmeleri için %3=0 yapın")
        .arg(table)
        .arg(rows)
        .arg(status);
}

// Key, retry time and error fill %1, %2 and %3 in one pass; here %2 is the time before which the
// row is not sent again.
inline QString outcomeUnknown(const QString& key, const QString& error, const QDateTime& next) {
    return tx(u"Text.OutcomeUnknown",
              u"Kayıt %1 sağlayıcıya gitti ama yanıtı alınamadı; mesaj ulaşmış olabilir. "
              u"İki kez gitmesin diye %2 öncesinde yeniden gönderilmeyecek: %3")
        .arg(key, when(next), error);
}

inline QString ledgerRefused(const QString& key, const QString& error) {
    return tx(u"Text.LedgerRefused",
              u"Kayıt %1 gönderilmedi: teslim defterine (TELVORA_DELIVERY) yazılamadı, "
              u"veritabanı yazma kabul etmiyor: %2")
        .arg(key, error);
}

// refusingEverything takes the same count of consecutive refusals with one fault; this text says
// only rows refused with that fault are skipped for the rest of the cycle, while the other says
// sending stopped.
inline QString refusingSameFault(int rows) {
    return tx(u"Text.RefusingSameFault",
              u"Sağlayıcı art arda %1 mesajı aynı hatayla reddetti; bu döngüde o hatayla "
              u"reddedilmiş kayıtlar yeniden denenmeyecek, yeni kayıtlar gönderiliyor.")
        .arg(rows);
}

inline QString refusingEverything(int rows) {
    return tx(u"Text.RefusingEverything",
              u"Sağlayıcı art arda %1 mesajı aynı hatayla reddetti; bu döngüde "
              u"gönderim durduruldu.")
        .arg(rows);
}

inline QString sentNotMarked(const QString& key, const QString& error) {
    return tx(u"Text.SentNotMarked",
              u"Kayıt %1 gönderildi ama gönderildi olarak işaretlenemedi; yeniden "
              u"gönderilmeyecek, işaretleme sonraki döngülerde yeniden denenecek: %2")
        .arg(key, error);
}

inline QString logRowFailed(const QString& key, const QString& error) {
    return tx(u"Text.LogRowFailed",
              u"Kayıt %1 gönderildi ve işaretlendi, LOG satırı yazılamadı: %2")
        .arg(key, error);
}

inline QString unmarkedNotSaved(const QString& key, const QString& error) {
    return tx(u"Text.UnmarkedNotSaved",
              u"Kayıt %1 gönderildi ama teslim defterine de yazılamadı; bu çalışma boyunca "
              u"yeniden gönderilmeyecek, Telvora yeniden başlarsa sonucu belirsiz sayılacak: %2")
        .arg(key, error);
}

inline QString markedLate(const QString& key) {
    return tx(u"Text.MarkedLate", u"Kayıt %1 gönderildi olarak işaretlendi.").arg(key);
}

// arg(phone, keyField) puts the phone into %1 and the key field's name into %2, the reverse of the
// parameter order.
inline QString noKey(const QString& keyField, const QString& phone) {
    return tx(u"Text.NoKey",
              u"%1 numarasına giden kaydın %2 alanı boş; kayıt işaretlenemeyeceği için "
              u"gönderilmedi.")
        .arg(phone, keyField);
}

// An empty holder leaves %2 empty; any other holder becomes a space and the holder in parentheses,
// so holder X gives "gönderiyor (X);".
inline QString otherDispatcher(const QString& table, const QString& holder) {
    return tx(u"Text.OtherDispatcher",
              u"%1 tablosundan başka bir Telvora gönderiyor%2; bu Telvora gönderim "
              u"yapmıyor ve o durunca gönderimi devralacak.")
        .arg(table, holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

inline QString lockFileLost(const QString& table) {
    return tx(u"Text.LockFileLost",
              u"%1 tablosunun kilit dosyası silinmiş ya da değiştirilmiş; başka bir Telvora "
              u"gönderiyor olabilir. Bu turda gönderim yapılmadı, kilit yeniden alınıyor.")
        .arg(table);
}

inline QString tookOver(const QString& table) {
    return tx(u"Text.TookOver", u"%1 tablosundan gönderim bu Telvora'ya geçti.").arg(table);
}

// A phone that is empty after trimming gets a text without the number, where the reason fills %1;
// otherwise the phone fills %1 and the reason %2.
inline QString notMobile(const QString& phone, const QString& reason) {
    if (phone.trimmed().isEmpty())
        return tx(u"Text.NotMobileEmpty", u"Cep telefonu numarası olamaz: %1").arg(reason);
    return tx(u"Text.NotMobile", u"%1 cep telefonu numarası olamaz: %2").arg(phone, reason);
}

// With the hold off the row goes all the same: the provider decides.
inline QString notMobileSent(const QString& key, const QString& phone, const QString& reason) {
    // The whole notMobile sentence, chosen by whether the phone is blank, becomes %2 after the key
    // in %1.
    return tx(u"Text.NotMobileSent", u"Kayıt %1: %2; yine de gönderiliyor, kararı sağlayıcı verir.")
        .arg(key, notMobile(phone, reason));
}

inline QString unknownRegion(const QString& region) {
    return tx(u"Text.UnknownRegion",
              u"\"Numara Bolgesi\" ayarındaki bölge tanınmıyor: \"%1\" (örnek: TR); mobil olmayan "
              u"numaralar bekletilmeden gönderiliyor.")
        .arg(region);
}

inline QString unknownProvider(const QString& selector) {
    return tx(u"Text.UnknownProvider", u"Tanımsız SMS firması: %1").arg(selector);
}

// The state's texts go to the window as definitions with their parts: it
// shows them in the chosen language, and anew when the language changes.
// %1: the interval in seconds, as the settings file has it.
inline constexpr TextDef kInterval{u"Text.Interval", u"Süre : %1 sn."};
// Before the settings file is read.
inline constexpr TextDef kIntervalAtStart{u"Text.IntervalAtStart", u"Süre : %1 sn"};

// The system's long time format, as the log row and status texts use it.
inline QString longTime(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// "<short date> <long time>", the stamp in front of the cycle's status texts.
inline QString stamp(const QDateTime& now = QDateTime::currentDateTime()) {
    // The default argument is evaluated at each call, so stamp() uses the current time; the date
    // follows the system locale's short format, while the time is always HH:mm:ss through
    // longTime.
    return QLocale::system().toString(now.date(), QLocale::ShortFormat) + u' ' +
           longTime(now.time());
}

inline QString databaseReplaced(const QString& file) {
    return tx(u"Text.DatabaseReplaced",
              u"Veritabanı dosyası %1 silinmiş ya da yerine başka bir dosya konmuş; "
              u"yolundaki dosya yeniden açıldı.")
        .arg(file);
}
// The status bar while a message is typed: room left in its last part, its
// parts, its encoding.
inline constexpr TextDef kPartsLeft{u"Text.PartsLeft", u"Kalan: %1 | %2 parça (%3)"};

// The window's command that sends held rows again.
inline constexpr TextDef kNoneHeld{u"Text.NoneHeld", u"Bekletilen satır yok."};
// %1: how many rows.
inline constexpr TextDef kReleaseAll{
    u"Text.ReleaseAll",
    u"Seçili satırlarda bekletilen yok. Bekletilen %1 satırın tümü yeniden gönderilsin mi?"};
// Kept as a TextDef with %1 open for the row count, like kReleaseAll, so the window fills it.
inline constexpr TextDef kReleased{u"Text.Released",
                                   u"%1 satır yeniden gönderilecek (sonraki turda)."};

// The provider could not be reached: why, in the operator's words (the
// error classes of the HTTP exchange), in the pane and in the status.
inline QString unreachableReason(Unreachable why) {
    // Each listed failure class maps to its own text; Unreachable::None, and any value not listed,
    // falls through to the empty string after the switch.
    switch (why) {
        case Unreachable::NoConnection:
            return tx(u"Text.UnreachableNoConnection",
                      u"sunucuya bağlanılamadı: ağ bağlantısı yok ya da sunucu kapalı");
        case Unreachable::NameNotResolved:
            return tx(u"Text.UnreachableName", u"sunucunun adı çözülemedi: DNS ya da adres hatalı");
        case Unreachable::TlsRefused:
            return tx(u"Text.UnreachableTls",
                      u"güvenli bağlantı (TLS) kurulamadı: sertifika kabul edilmedi");
        case Unreachable::TimedOut:
            return tx(u"Text.UnreachableTimeout", u"sunucu zamanında yanıt vermedi");
        case Unreachable::None:
            break;
    }
    return {};
}

inline QString providerUnreachable(const QString& reason, const QString& detail) {
    return tx(u"Text.ProviderUnreachable",
              u"SMS sağlayıcısına ulaşılamıyor (%1); sonraki turda yeniden denenecek. "
              u"Ayrıntı: %2")
        .arg(reason, detail);
}

// A provider call's error as the pane says it.
inline QString providerError(const std::exception& e) {
    // An error with no unreachable class is returned as its plain text. Otherwise the class's
    // reason and the error text go into providerUnreachable; TimedOut gives the timeout reason as
    // %1 and the error text as %2.
    const Unreachable why = unreachableOf(e);
    if (why == Unreachable::None) return errorText(e);
    return providerUnreachable(unreachableReason(why), errorText(e));
}

// Begins with a space and ends with a semicolon; the reason from unreachableReason fills %1.
inline QString unreachableStatus(const QString& reason) {
    return tx(u"Text.UnreachableStatus", u" SMS sağlayıcısına ulaşılamıyor (%1);").arg(reason);
}
}  // namespace Texts
