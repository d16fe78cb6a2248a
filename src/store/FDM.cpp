/*
 * Gives the window's data module one connection, DB, and the lists tSMS, tSMSJOBS and q that read
 * through it. DB asks DBBeforeConnect for its connection string, and that string is read from the
 * ini file at each connect. tSMS gets its statement again before every open from the settings'
 * table and status names and from listPage_. DataModuleCreate loads the settings and then sets up
 * the schema with the tables-created flag the loading returned. reopenDatabase closes the list
 * before its connection and sets up the schema again.
 */
#include "store/FDM.h"

#include <QFileInfo>
#include <array>

#include "core/OperatorPanel.h"
#include "settings/Settings.h"
#include "store/Identifiers.h"
#include "store/SchemaSetup.h"

namespace {
// A job column's name and the caption it is given as its display label.
struct JobField {
    const char16_t* column;
    const char16_t* label;
};

constexpr std::array<JobField, 6> kJobFields = {{
    {u"JOBID", u"JOBID"},
    {u"GOREVADI", u"Görev Adı"},
    {u"SELECTSQL", u"Seçim Sorgusu"},
    {u"UPDATESQL", u"Update Sorgusu"},
    {u"LASTEXECTIME", u"Son Çalıştırılma Zamanı"},
    {u"AKTIF", u"AKTIF"},
}};

// The message table's columns as the set-up creates them; their captions are
// the names themselves until a language file gives others.
constexpr std::array<const char16_t*, 12> kMessageFields = {
    u"ID",     u"TEL",    u"MESAJ",     u"DURUM", u"TABLENAME",     u"KAYITNO",
    u"GTARIH", u"SMSTUR", u"KULLANICI", u"SONUC", u"OPERATORSMSID", u"OPERATORSMSRESULT"};
}  // namespace

// DB is given DBBeforeConnect as its connection-string source and the ini path made absolute, so a
// later change of working directory does not move the file.
FDM::FDM(const QString& iniPath)
    : DB([this] { return DBBeforeConnect(); }, QFileInfo(iniPath).absoluteFilePath()),
      tSMS(DB, QStringLiteral("tSMS")),
      tSMSJOBS(DB, QStringLiteral("tSMSJOBS")),
      q(DB, QStringLiteral("q")) {
    // DBBeforeConnect reads settings_.iniPath, so this must be set before DB first connects.
    settings_.iniPath = iniPath;
    // The message list's statement depends on settings and on listPage_, so it is rebuilt at each
    // open rather than fixed here.
    tSMS.setBeforeOpen([this] { tSMSBeforeOpen(); });
    tSMSJOBS.setCommandText(QStringLiteral("SELECT * FROM DTSMSJOBS"));
    // Edits to the job list are written back to DTSMSJOBS, with rows told apart by JOBID.
    tSMSJOBS.setWriteTarget(QStringLiteral("DTSMSJOBS"), QStringLiteral("JOBID"));
    // Every job and message field is known before its list opens, so a language
    // file can label it.
    for (const JobField& f : kJobFields)
        tSMSJOBS.setDisplayLabel(QString::fromUtf16(f.column), QString::fromUtf16(f.label));
    // The message columns' captions start out as their own names.
    for (const char16_t* field : kMessageFields)
        tSMS.setDisplayLabel(QString::fromUtf16(field), QString::fromUtf16(field));
}

void FDM::DataModuleCreate() {
    // The returned flag goes to the set-up, where "0" makes it try to create the DTSMSJOBS and SMS
    // tables.
    const QString tablesCreated = loadStartupSettings(settings_, settings_.iniPath);
    OperatorPanel::current().progress(QStringLiteral("Ayarlar okundu: %1").arg(settings_.iniPath));
    runSchemaSetup(DB, settings_.iniPath, tablesCreated, settings_.tableName);
}

// Re-reads the settings only; the tables-created flag it returns is not used here.
void FDM::loadSettings() { loadStartupSettings(settings_, settings_.iniPath); }

void FDM::reopenDatabase() {
    tSMS.close();
    DB.close();
    // Passing "0" makes the set-up try to create the tables again, whatever the ini file's flag
    // says.
    runSchemaSetup(DB, settings_.iniPath, QStringLiteral("0"), settings_.tableName);
}

// Read again at every connect, so a changed connection string is used on the next reconnect.
QString FDM::DBBeforeConnect() {
    settings_.connectionString = readSetting(settings_.iniPath, Keys::ConnectionStr);
    return settings_.connectionString;
}

void FDM::tSMSBeforeOpen() {
    const QString& table = requireIdentifier(settings_.tableName, QStringLiteral("mesaj tablosu"));
    const QString& status = requireIdentifier(settings_.statusField, QStringLiteral("durum alanı"));
    // Both names are checked before they are put into the SQL text; the Pending page shows status
    // 0 and any other page shows status 1.
    tSMS.setCommandText(
        QStringLiteral("select * from %1 where %2=%3")
            .arg(table, status,
                 listPage_ == ListPage::Pending ? QStringLiteral("0") : QStringLiteral("1")));
    tSMS.setWriteTarget(settings_.tableName, settings_.keyField);
}

// Counts the rows the two list pages never show: with status 5, or with status NULL (NOT IN does
// not match NULL, hence the IS NULL), the row is counted. If no row comes back, the result is 0.
int FDM::strayStatusCount() {
    const QString& table = requireIdentifier(settings_.tableName, QStringLiteral("mesaj tablosu"));
    const QString& status = requireIdentifier(settings_.statusField, QStringLiteral("durum alanı"));
    QSqlQuery q =
        DB.select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR %2 NOT IN (0, 1)")
                      .arg(table, status));
    return q.next() ? q.value(0).toInt() : 0;
}
