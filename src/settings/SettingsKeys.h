#pragma once

#include <QStringView>

// Every settings key the program reads or writes with a default, in one table.
// `read` says when the program reads it: once at start, before each database
// connection, when the window is shown, at each use, or never (written only).
enum class ReadWhen { Start, Connect, Show, Use, Never };

struct SettingKey {
    QStringView section;
    QStringView key;
    QStringView defaultValue;
    ReadWhen read;
};

namespace Keys {
using enum ReadWhen;

// Veritabani
inline constexpr SettingKey ConnectionStr{u"Veritabani", u"ConnectionStr",
                                          u"Provider=SQLite;Data Source=Telvora.db;", Connect};
inline constexpr SettingKey TableName{u"Veritabani", u"SMS Table name", u"SMS", Start};
inline constexpr SettingKey StatusField{
    u"Veritabani", u"SMS Table gönderildidurumu (int) Field Name", u"DURUM", Start};
inline constexpr SettingKey PhoneField{u"Veritabani", u"SMS Table telefon Field Name (text)",
                                       u"TEL", Start};
inline constexpr SettingKey MessageField{u"Veritabani", u"SMS Table mesaj Field Name (text)",
                                         u"MESAJ", Start};
inline constexpr SettingKey KeyField{u"Veritabani", u"SMS Table Key Field Name", u"ID", Start};
inline constexpr SettingKey DateField{u"Veritabani", u"SMS Table tarih Field Name (text)",
                                      u"GTARIH", Start};
// Its default is the message table's name, read just before it.
inline constexpr SettingKey UpdateTableName{u"Veritabani", u"SMS Table Durum Update Table Name",
                                            u"", Start};

// SMS
inline constexpr SettingKey UserName{u"SMS", u"SMS Username", u"", Start};
inline constexpr SettingKey Password{u"SMS", u"SMS Password", u"", Start};
inline constexpr SettingKey Sender{u"SMS", u"SMS Sender", u"", Start};
inline constexpr SettingKey AccountNumber{u"SMS", u"SMS Account Number", u"", Start};
inline constexpr SettingKey ShortNumber{u"SMS", u"SMS Short Number", u"", Start};
inline constexpr SettingKey ProviderSelector{u"SMS", u"SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)",
                                             u"1", Start};
inline constexpr SettingKey UrlPostActive{u"SMS", u"URL Post SMS Aktif", u"0", Start};
inline constexpr SettingKey FastSmsNewVersion{u"SMS", u"FastSMS Yeni Versiyon Aktif", u"0", Use};
inline constexpr SettingKey FastSmsUseWsdl{u"SMS", u"SMS Firma 2 WSDL Kullan", u"0", Use};
inline constexpr SettingKey FastSmsWsdlAddress{
    u"SMS", u"SMS Firma 2 WSDL Adres",
    u"http://api2.fastsms.example/TurkcellFastSms101125C.asmx?WSDL", Use};
inline constexpr SettingKey FastSmsUrlAddress{
    u"SMS", u"SMS Firma 2 URL Adres", u"http://api2.fastsms.example/TurkcellFastSms101125C.asmx",
    Use};
inline constexpr SettingKey MessageTemplate{
    u"SMS", u"SMS Mesaj Sablon",
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"[UNAME]\" pwd=\"[PWD]\" "
    u"org=\"[ORG]\" ><mesaj><metin>[MSG]</metin><nums>[TEL]</nums></mesaj></smspack>",
    Use};
inline constexpr SettingKey FoldTurkish{u"SMS", u"Mesajda TR Karakter Olmasin", u"0", Use};
inline constexpr SettingKey PostUrl{u"SMS", u"SMS Post URL",
                                    u"https://smsgw.example/smsgw-ws/sndblkex", Use};
// Parts are counted with the Turkish single-shift table when the provider sends with it.
inline constexpr SettingKey TurkishShift{u"SMS", u"Turkce Tek Kaydirma Tablosu", u"0", Use};
// The region a number without a country code belongs to, and whether rows whose
// number cannot be a mobile number wait for the operator instead of going out.
inline constexpr SettingKey NumberRegion{u"SMS", u"Numara Bolgesi", u"TR", Use};
inline constexpr SettingKey HoldNonMobile{u"SMS", u"Mobil Olmayan Numarayi Beklet", u"0", Use};

// Guncelleme, Tarama, Acilis, Gorunum
inline constexpr SettingKey TablesCreated{u"Guncelleme", u"Tablolar Yaratıldı", u"0", Start};
inline constexpr SettingKey TimerInterval{u"Tarama", u"Veritabanı Kontral Aralığı (Sn)", u"30",
                                          Show};
// How long a row whose answer was lost waits before it is sent again (it may
// have been delivered), the longest wait after a refusal, and the refusals
// after which a row is held for the operator.
inline constexpr SettingKey UnknownOutcomeDelay{u"Tarama", u"Belirsiz Sonuc Bekleme (Dk)", u"15",
                                                Use};
inline constexpr SettingKey RefusalBackoffCeiling{u"Tarama", u"Red Bekleme Tavani (Dk)", u"60",
                                                  Use};
inline constexpr SettingKey RefusalLimit{u"Tarama", u"Red Siniri (Adet)", u"10", Use};
inline constexpr SettingKey AutoStart{u"Acilis", u"Tarama Otomatik Aktif", u"1", Show};
// Read back when the window is built, so the operator's look and language stay.
inline constexpr SettingKey Theme{u"Gorunum", u"Tema", u"", Show};
inline constexpr SettingKey DailyTheme{u"Gorunum", u"Hergun farkli Tema", u"", Show};
inline constexpr SettingKey Language{u"Gorunum", u"Dil", u"", Show};
// Pencere: the window's own state, the message list's header per list tab
// ("<columns>:<header state>"): widths, order and hidden columns.
inline constexpr SettingKey ListLayoutPending{u"Pencere", u"Gönderilecekler Sütunları", u"", Show};
inline constexpr SettingKey ListLayoutSent{u"Pencere", u"Gönderilmişler Sütunları", u"", Show};
// Guvenlik: the definitions tab's access password, as a salted hash; absent or empty: no guard.
inline constexpr SettingKey AccessPasswordHash{u"Guvenlik", u"Yetki Sifresi Hash", u"", Use};
}  // namespace Keys
