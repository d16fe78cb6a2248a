/*
 * Sets up the data module's one connection and its three datasets, reading the connection string
 * from the settings file each time the connection opens. The message list has no fixed query:
 * before each open it is rebuilt from the configured table and status field and from the current
 * list page. The job list reads and writes DTSMSJOBS, keyed by JOBID. `startUp` loads the settings
 * and then runs the schema set-up. `reopenDatabase` closes the message list and the connection
 * before running the set-up again.
 */
#include "store/DataModule.h"

#include <QFileInfo>
#include <array>

#include "core/OperatorPanel.h"
#include "settings/Settings.h"
#include "store/Identifiers.h"
#include "store/SchemaSetup.h"

namespace {
struct JobField {
    const char16_t* column;
    const char16_t* label;
};

// Each job column with the caption it shows until a language file gives another.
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

// `db` only stores the lambda and calls it when the connection opens. By then the body has set
// `iniPath`.
DataModule::DataModule(const QString& iniPath)
    : db([this] { return connectionString(); }, QFileInfo(iniPath).absoluteFilePath()),
      messages(db, QStringLiteral("tSMS")),
      jobs(db, QStringLiteral("tSMSJOBS")),
      preview(db, QStringLiteral("q")) {
    settings_.iniPath = iniPath;
    messages.setBeforeOpen([this] { beforeMessagesOpen(); });
    jobs.setCommandText(QStringLiteral("SELECT * FROM DTSMSJOBS"));
    jobs.setWriteTarget(QStringLiteral("DTSMSJOBS"), QStringLiteral("JOBID"));
    // Every job and message field is known before its list opens, so a language
    // file can label it.
    for (const JobField& f : kJobFields)
        jobs.setDisplayLabel(QString::fromUtf16(f.column), QString::fromUtf16(f.label));
    for (const char16_t* field : kMessageFields)
        messages.setDisplayLabel(QString::fromUtf16(field), QString::fromUtf16(field));
}

void DataModule::startUp() {
    const QString tablesCreated = loadStartupSettings(settings_, settings_.iniPath);
    OperatorPanel::current().progress(QStringLiteral("Ayarlar okundu: %1").arg(settings_.iniPath));
    runSchemaSetup(db, settings_.iniPath, tablesCreated, settings_.tableName);
}

void DataModule::loadSettings() { loadStartupSettings(settings_, settings_.iniPath); }

void DataModule::reopenDatabase() {
    // The message list goes first, so it does not keep results from the connection that is being
    // closed.
    messages.close();
    db.close();
    runSchemaSetup(db, settings_.iniPath, QStringLiteral("0"), settings_.tableName);
}

QString DataModule::connectionString() {
    settings_.connectionString = readSetting(settings_.iniPath, Keys::ConnectionStr);
    return settings_.connectionString;
}

// Both names are checked with `requireIdentifier` before they go into the query text. On the
// Pending page, with table tSMS and status DURUM, the query reads "select * from tSMS where
// DURUM=0".
void DataModule::beforeMessagesOpen() {
    const QString& table = requireIdentifier(settings_.tableName, IdentifierRole::MessageTable);
    const QString& status = requireIdentifier(settings_.statusField, IdentifierRole::StatusField);
    messages.setCommandText(
        QStringLiteral("select * from %1 where %2=%3")
            .arg(table, status,
                 listPage_ == ListPage::Pending ? QStringLiteral("0") : QStringLiteral("1")));
    messages.setWriteTarget(settings_.tableName, settings_.keyField);
}

int DataModule::strayStatusCount() {
    const QString& table = requireIdentifier(settings_.tableName, IdentifierRole::MessageTable);
    const QString& status = requireIdentifier(settings_.statusField, IdentifierRole::StatusField);
    // `%2` appears twice and `arg` fills in both. With tSMS and DURUM this gives "… WHERE DURUM IS
    // NULL OR DURUM NOT IN (0, 1)".
    QSqlQuery rows =
        db.select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR %2 NOT IN (0, 1)")
                      .arg(table, status));
    // When the count yields no row, the result is 0.
    return rows.next() ? rows.value(0).toInt() : 0;
}
