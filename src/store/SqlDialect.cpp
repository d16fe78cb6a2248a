#include "store/SqlDialect.h"

#include "store/DispatcherLock.h"

namespace {
QString nLiteral(QString text) {
    text.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + text + u'\'';
}

// An index's name from its table's: IX_SMS_DURUM on SMS. SQLite's index names
// are the database's, so another table's must not take SMS's.
QString indexName(const QString& table, const char* columns) {
    QString name = tableIdentity(table).toUpper();
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'_') c = u'_';
    return QStringLiteral("IX_%1_%2").arg(name, QLatin1String(columns));
}

const char16_t kMssqlJobsTable[] =
    uR"(CREATE TABLE [dbo].[DTSMSJOBS](
	[JOBID] [int] IDENTITY(1,1) NOT NULL,
	[GOREVADI] [nvarchar](255) NULL,
	[SELECTSQL] [ntext] NULL,
	[UPDATESQL] [ntext] NULL,
	[LASTEXECTIME] [datetime] NULL,
	[AKTIF] [int] NULL,
 CONSTRAINT [PK_DTKSMSJOBS_] PRIMARY KEY CLUSTERED 
(
	[JOBID] ASC
)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY])";

const char16_t kMssqlSmsTable[] =
    uR"(CREATE TABLE [dbo].[SMS](
	[ID] [int] IDENTITY(1,1) NOT NULL,
	[TEL] [nvarchar](20) NULL,
	[MESAJ] [ntext] NULL,
	[DURUM] [smallint] NULL CONSTRAINT [DF_SMS_DURUM] DEFAULT ((0)),
	[TABLENAME] [nvarchar](50) NULL,
	[KAYITNO] [int] NULL,
	[GTARIH] [datetime] NULL,
	[SMSTUR] [nvarchar](20) NULL,
	[KULLANICI] [nvarchar](50) NULL,
	[SONUC] [nvarchar](500) NULL,
	[OPERATORSMSID] [nvarchar](500) NULL,
	[OPERATORSMSRESULT] [nvarchar](500) NULL,
 CONSTRAINT [PK_SMS] PRIMARY KEY CLUSTERED 
(
	[ID] ASC
)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY])";

const char16_t kMssqlResSms[] =
    uR"(CREATE VIEW QFO_RES_SMS AS
SELECT RES.KNO,
 RIGHT(RTRIM(M.TEL2), 10) AS TEL,
 N'Syn. ' + M.SOYAD + N' Ucus Kodu: ' + GUCUSK + N' Saati: ' + ISNULL(CONVERT(varchar(8), GUCUSSAAT, 108), '00:00') + N'. Bu bir hatırlatma mesajidir.' AS MESAJ,
 GUCUSTARIH AS TARIH,
 ISNULL(RES.SMSGONDERILDI, 0) AS SMSGONDERILDI
FROM RES INNER JOIN MISAFIR M ON M.MID = RES.MID1
WHERE DURUM = 'R'
 AND GUCUSTARIH = CONVERT(datetime, CONVERT(varchar(10), GETDATE(), 112))
 AND ISNULL(CONVERT(varchar(8), GUCUSSAAT, 108), '00:00') <= CONVERT(varchar(8), DATEADD(hour, 2, GETDATE()), 108)
 AND LEN(M.TEL2) >= 10)";

const char16_t kMssqlSmsRapor[] =
    uR"(CREATE VIEW QFO_SMS_RAPOR AS
SELECT 'DOGUM' AS SMSTUR, M.ADI AS ADI, SMS.KAYITNO AS KNO, SMS.TEL AS TEL,
 CONVERT(datetime, CONVERT(varchar(8), SMS.GTARIH, 112), 112) AS GTARIH,
 SMS.OPERATORSMSID AS SMSID, ISNULL('HATA:' + SMS.OPERATORSMSRESULT, 'GONDERILDI') AS SMSDURUM
FROM SMS, MISAFIR M
WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR, 5) = 'DOGUM'
UNION ALL
SELECT 'EVLILIK', M.ADI, SMS.KAYITNO, SMS.TEL,
 CONVERT(datetime, CONVERT(varchar(8), SMS.GTARIH, 112), 112),
 SMS.OPERATORSMSID, ISNULL('HATA:' + SMS.OPERATORSMSRESULT, 'GONDERILDI')
FROM SMS, MISAFIR M
WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR, 5) = 'EVLIL'
UNION ALL
SELECT SMS.SMSTUR, R.MADI1, SMS.KAYITNO, SMS.TEL,
 CONVERT(datetime, CONVERT(varchar(8), SMS.GTARIH, 112), 112),
 SMS.OPERATORSMSID, ISNULL('HATA:' + SMS.OPERATORSMSRESULT, 'GONDERILDI')
FROM SMS, RES R
WHERE SMS.KAYITNO = R.KNO AND (LEFT(SMS.SMSTUR, 3) = 'CIN' OR LEFT(SMS.SMSTUR, 3) = 'COU'))";

// SQLite keeps local time everywhere, as GETDATE() does.
const char16_t kSqliteJobsTable[] =
    uR"(CREATE TABLE IF NOT EXISTS DTSMSJOBS (
 JOBID INTEGER PRIMARY KEY AUTOINCREMENT,
 GOREVADI nvarchar(255),
 SELECTSQL ntext,
 UPDATESQL ntext,
 LASTEXECTIME datetime,
 AKTIF int))";

const char16_t kSqliteSmsTable[] =
    uR"(CREATE TABLE IF NOT EXISTS SMS (
 ID INTEGER PRIMARY KEY AUTOINCREMENT,
 TEL nvarchar(20),
 MESAJ ntext,
 DURUM smallint DEFAULT 0,
 TABLENAME nvarchar(50),
 KAYITNO int,
 GTARIH datetime DEFAULT (datetime('now', 'localtime')),
 SMSTUR nvarchar(20),
 KULLANICI nvarchar(50),
 SONUC nvarchar(500),
 OPERATORSMSID nvarchar(500),
 OPERATORSMSRESULT nvarchar(500)))";

const char16_t kSqliteResSms[] =
    uR"(CREATE VIEW QFO_RES_SMS AS
SELECT RES.KNO,
 substr(rtrim(M.TEL2), -10) AS TEL,
 'Syn. ' || M.SOYAD || ' Ucus Kodu: ' || GUCUSK || ' Saati: ' || COALESCE(strftime('%H:%M:%S', GUCUSSAAT), '00:00') || '. Bu bir hatırlatma mesajidir.' AS MESAJ,
 GUCUSTARIH AS TARIH,
 COALESCE(RES.SMSGONDERILDI, 0) AS SMSGONDERILDI
FROM RES INNER JOIN MISAFIR M ON M.MID = RES.MID1
WHERE DURUM = 'R'
 AND datetime(GUCUSTARIH) = datetime(date('now', 'localtime'))
 AND COALESCE(strftime('%H:%M:%S', GUCUSSAAT), '00:00') <= strftime('%H:%M:%S', 'now', 'localtime', '+2 hours')
 AND length(rtrim(M.TEL2)) >= 10)";

const char16_t kSqliteSmsRapor[] =
    uR"(CREATE VIEW QFO_SMS_RAPOR AS
SELECT 'DOGUM' AS SMSTUR, M.ADI AS ADI, SMS.KAYITNO AS KNO, SMS.TEL AS TEL,
 datetime(substr(SMS.GTARIH, 1, 10)) AS GTARIH,
 SMS.OPERATORSMSID AS SMSID, COALESCE('HATA:' || SMS.OPERATORSMSRESULT, 'GONDERILDI') AS SMSDURUM
FROM SMS, MISAFIR M
WHERE SMS.KAYITNO = M.MID AND substr(SMS.SMSTUR, 1, 5) = 'DOGUM'
UNION ALL
SELECT 'EVLILIK', M.ADI, SMS.KAYITNO, SMS.TEL,
 datetime(substr(SMS.GTARIH, 1, 10)),
 SMS.OPERATORSMSID, COALESCE('HATA:' || SMS.OPERATORSMSRESULT, 'GONDERILDI')
FROM SMS, MISAFIR M
WHERE SMS.KAYITNO = M.MID AND substr(SMS.SMSTUR, 1, 5) = 'EVLIL'
UNION ALL
SELECT SMS.SMSTUR, R.MADI1, SMS.KAYITNO, SMS.TEL,
 datetime(substr(SMS.GTARIH, 1, 10)),
 SMS.OPERATORSMSID, COALESCE('HATA:' || SMS.OPERATORSMSRESULT, 'GONDERILDI')
FROM SMS, RES R
WHERE SMS.KAYITNO = R.KNO AND (substr(SMS.SMSTUR, 1, 3) = 'CIN' OR substr(SMS.SMSTUR, 1, 3) = 'COU'))";

const char16_t kMssqlDeliveryLedger[] =
    uR"(IF OBJECT_ID(N'TELVORA_DELIVERY', N'U') IS NULL
CREATE TABLE [dbo].[TELVORA_DELIVERY](
	[MSGTABLE] [nvarchar](128) NOT NULL,
	[MSGKEY] [nvarchar](100) NOT NULL,
	[MSGHASH] [varchar](64) NOT NULL,
	[STATE] [varchar](20) NOT NULL,
	[ATTEMPTS] [int] NOT NULL,
	[REFUSALS] [int] NOT NULL,
	[UNKNOWNS] [int] NOT NULL,
	[LASTERROR] [nvarchar](1000) NULL,
	[LASTATTEMPT] [datetime] NULL,
	[NEXTTRY] [datetime] NULL,
	[PROVIDERID] [nvarchar](500) NULL,
	[ANSWER] [nvarchar](max) NULL,
 CONSTRAINT [PK_TELVORA_DELIVERY] PRIMARY KEY CLUSTERED ([MSGTABLE] ASC, [MSGKEY] ASC)
))";

const char16_t kSqliteDeliveryLedger[] =
    uR"(CREATE TABLE IF NOT EXISTS TELVORA_DELIVERY (
 MSGTABLE nvarchar(128) NOT NULL,
 MSGKEY nvarchar(100) NOT NULL,
 MSGHASH varchar(64) NOT NULL,
 STATE varchar(20) NOT NULL,
 ATTEMPTS int NOT NULL,
 REFUSALS int NOT NULL,
 UNKNOWNS int NOT NULL,
 LASTERROR nvarchar(1000),
 LASTATTEMPT datetime,
 NEXTTRY datetime,
 PROVIDERID nvarchar(500),
 ANSWER ntext,
 PRIMARY KEY (MSGTABLE, MSGKEY)))";

// The ledger entries that can change a report: a row billed more than once,
// or one not (yet) marked sent. A "sent" or released entry of one request
// counts as no entry at all.
constexpr QLatin1StringView kReportLedgerEntries{
    "(ATTEMPTS>1 OR STATE NOT IN ('sent','released'))"};

class SqlServerDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("SQL Server"); }

    QStringList createTables() const override {
        const auto ifMissing = [](const char* table, const char16_t* sql) {
            return QStringLiteral("IF OBJECT_ID(N'%1', N'U') IS NULL\n%2")
                .arg(QLatin1String(table), QString::fromUtf16(sql));
        };
        return {ifMissing("DTSMSJOBS", kMssqlJobsTable), ifMissing("SMS", kMssqlSmsTable)};
    }

    // The view text runs as dynamic SQL, since CREATE VIEW must stand alone in a batch.
    SchemaStatement createView(SchemaView view) const override {
        const QString text =
            QString::fromUtf16(view == SchemaView::ResSms ? kMssqlResSms : kMssqlSmsRapor);
        return {{},
                QStringLiteral("IF NOT EXISTS (SELECT name FROM sysobjects WHERE name = N'%1')\n"
                               "BEGIN\n"
                               " DECLARE @sql nvarchar(4000)\n"
                               " SET @sql = %2\n"
                               " EXEC sp_executesql @sql\n"
                               "END")
                    .arg(viewName(view), nLiteral(text))};
    }

    SchemaStatement addColumn(const QString& table, const QString& column,
                              const QString& type) const override {
        return {{},
                QStringLiteral("IF NOT EXISTS (SELECT name FROM syscolumns WHERE id = "
                               "OBJECT_ID(%1) AND name = N'%2') ALTER TABLE %3 ADD %2 %4")
                    .arg(nLiteral(table), column, table, type)};
    }

    // Only a GTARIH without a default of any name gets it: a default the front
    // office bound under another name stays (a second one is error 1781), and
    // a table without the column is left alone (error 1752).
    std::optional<SchemaStatement> addDateDefault() const override {
        return SchemaStatement{
            {},
            QStringLiteral(
                "IF NOT EXISTS (SELECT name FROM sysobjects WHERE name = N'DF_SMS_GTARIH') AND "
                "EXISTS (SELECT name FROM syscolumns WHERE id = OBJECT_ID(N'SMS') AND name = "
                "N'GTARIH' AND cdefault = 0) ALTER TABLE [dbo].[SMS] ADD CONSTRAINT "
                "[DF_SMS_GTARIH] DEFAULT (getdate()) FOR [GTARIH]")};
    }

    // LOG belongs to the front-office database there.
    std::optional<SchemaStatement> createLogTable() const override { return std::nullopt; }
    QList<SchemaStatement> createLogIndexes() const override { return {}; }

    // Any index led by KAYITNO serves, whatever the front office named it.
    QString logIndexProbe() const override {
        return QStringLiteral(
            "SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'LOG') AND "
            "INDEX_COL(N'LOG', index_id, 1) = N'KAYITNO'");
    }

    QList<SchemaStatement> createDeliveryLedger() const override {
        return {{{}, QString::fromUtf16(kMssqlDeliveryLedger)}};
    }

    // The poll's day limit makes the second one narrow without a filter.
    QList<SchemaStatement> createIndexes(const QString& table) const override {
        const auto index = [&](const char* suffix, const char* columns) {
            return SchemaStatement{
                {},
                QStringLiteral("IF NOT EXISTS (SELECT name FROM sys.indexes WHERE name = N'%1' "
                               "AND object_id = OBJECT_ID(%2)) CREATE INDEX [%1] ON %3 (%4)")
                    .arg(indexName(table, suffix), nLiteral(table), table, QLatin1String(columns))};
        };
        return {index("DURUM", "DURUM"), index("DURUM_GTARIH", "DURUM, GTARIH")};
    }

    QString quoteIdentifier(const QString& name) const override {
        QString n = name;
        return u'[' + n.replace(u']', QStringLiteral("]]")) + u']';
    }

    QStringList insertWithIdentity(const QString& insert) const override {
        return {QStringLiteral("SET NOCOUNT ON; %1; SELECT SCOPE_IDENTITY()").arg(insert)};
    }

    QString readLongText(const QString& column) const override {
        return QStringLiteral("CAST(%1 AS ntext) AS %1").arg(column);
    }

    // A lock held by another session fails the check after five seconds
    // instead of waiting for ever.
    QStringList beginWriteCheck() const override {
        return {QStringLiteral("SET LOCK_TIMEOUT 5000"), QStringLiteral("BEGIN TRANSACTION")};
    }
    QStringList endWriteCheck() const override {
        return {QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("SET LOCK_TIMEOUT -1")};
    }

    // A failed statement can end the transaction on the server already.
    const TransactionTexts& transactionTexts() const override {
        static const TransactionTexts texts{
            QStringLiteral("BEGIN TRANSACTION"),
            QStringLiteral("COMMIT TRANSACTION"),
            QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"),
            QStringLiteral("SAVE TRANSACTION %1"),
            {QStringLiteral("ROLLBACK TRANSACTION %1")},
            {}};
        return texts;
    }

    // LOG is the front office's: its day may be a date or text, and KAYITNO a
    // number or text. Grouped before the join, so the server seeks it by an
    // index or hashes it once without one.
    QString reportStatement(const ReportSource& r) const override {
        const QString logJoin =
            r.withLog
                ? QStringLiteral(
                      " LEFT JOIN (SELECT KAYITNO, MAX(TARIH) AS TARIH FROM LOG WITH (NOLOCK) "
                      "WHERE ISLEM='SMSGONDER' GROUP BY KAYITNO) L ON "
                      "L.KAYITNO=CONVERT(nvarchar(50),S.%1)")
                      .arg(r.keyField)
                : QString();
        return QStringLiteral(
                   "SELECT S.%1, S.%2, S.OPERATORSMSRESULT, S.%3, %4, "
                   "CONVERT(nvarchar(100),S.%5) FROM %6 S WITH (NOLOCK)%7 WHERE S.%1>=?")
            .arg(r.dateField, r.statusField, r.messageField,
                 r.withLog ? QStringLiteral("L.TARIH") : QStringLiteral("NULL"), r.keyField,
                 r.table, logJoin);
    }

    QString reportLedgerStatement() const override {
        return QStringLiteral(
                   "SELECT MSGKEY, STATE, LASTATTEMPT, ATTEMPTS FROM TELVORA_DELIVERY WITH "
                   "(NOLOCK) WHERE MSGTABLE=? AND %1")
            .arg(kReportLedgerEntries);
    }

    // yyyyMMdd reads the same whatever the login's language and date format.
    QVariant reportSince(const QDate& day) const override {
        return day.toString(QStringLiteral("yyyyMMdd"));
    }
    QVariant logDate(const QDate& day) const override { return reportSince(day); }

    QString pollStatement(const QString& table, const QString& statusField,
                          const QString& dateField) const override {
        const QString lastDay =
            dateField.isEmpty() ? QString() : dateField + QStringLiteral(">GETDATE()-1 AND ");
        return QStringLiteral(
                   "Select * from %1 WITH (NOLOCK) where %3%2=1 AND OPERATORSMSID IS NOT NULL "
                   "AND OPERATORSMSID<>'' AND (OPERATORSMSRESULT IS NULL OR OPERATORSMSRESULT='')")
            .arg(table, statusField, lastDay);
    }
};

// LOG's "MM.dd.yyyy" as yyyyMMdd, so that MAX finds the latest day across a
// year's end; a date written otherwise is taken as it is. SQLite's merged
// report read does the same in C++ (engine/ReportRows.cpp).
QString sortableLogDate(const QString& column) {
    return QStringLiteral(
               "CASE WHEN substr(%1,3,1)='.' THEN substr(%1,7,4)||substr(%1,1,2)||substr(%1,4,2) "
               "ELSE %1 END")
        .arg(column);
}

class SqliteDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("SQLite"); }

    QStringList createTables() const override {
        return {QString::fromUtf16(kSqliteJobsTable), QString::fromUtf16(kSqliteSmsTable)};
    }

    SchemaStatement createView(SchemaView view) const override {
        return {QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = '%1'").arg(viewName(view)),
                QString::fromUtf16(view == SchemaView::ResSms ? kSqliteResSms : kSqliteSmsRapor)};
    }

    SchemaStatement addColumn(const QString& table, const QString& column,
                              const QString& type) const override {
        QString name = tableIdentity(table);
        return {QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE lower(name) = "
                               "lower('%2')")
                    .arg(name.replace(u'\'', QStringLiteral("''")), column),
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type)};
    }

    // The SMS table gets its date default in CREATE TABLE; SQLite cannot add one later.
    std::optional<SchemaStatement> addDateDefault() const override { return std::nullopt; }

    std::optional<SchemaStatement> createLogTable() const override {
        return SchemaStatement{
            {},
            QStringLiteral("CREATE TABLE IF NOT EXISTS LOG (TARIH text, SAAT text, [TABLE] text, "
                           "[USER] text, ISLEM text, KAYITNO text, DEGISIKLIK text)")};
    }

    // The second holds all the report reads of a send's LOG rows, in the
    // order of the message table's numeric key.
    QList<SchemaStatement> createLogIndexes() const override {
        return {{{},
                 QStringLiteral("CREATE INDEX IF NOT EXISTS IX_LOG_KAYITNO ON LOG "
                                "(KAYITNO, ISLEM)")},
                {{},
                 QStringLiteral("CREATE INDEX IF NOT EXISTS IX_LOG_SENT ON LOG (ISLEM, "
                                "CAST(KAYITNO AS INTEGER), KAYITNO, TARIH)")}};
    }

    QString logIndexProbe() const override {
        return QStringLiteral(
            "SELECT 1 FROM pragma_index_list('LOG') l, pragma_index_info(l.name) i WHERE "
            "i.seqno = 0 AND lower(i.name) = 'kayitno'");
    }

    // The report's few entries, found without reading every entry of a year.
    QList<SchemaStatement> createDeliveryLedger() const override {
        return {{{}, QString::fromUtf16(kSqliteDeliveryLedger)},
                {{},
                 QStringLiteral("CREATE INDEX IF NOT EXISTS IX_DELIVERY_REPORT ON "
                                "TELVORA_DELIVERY (MSGTABLE) WHERE %1")
                     .arg(kReportLedgerEntries)}};
    }

    // The poll's index holds only rows still waiting for a result.
    QList<SchemaStatement> createIndexes(const QString& table) const override {
        return {{{},
                 QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (DURUM)")
                     .arg(indexName(table, "DURUM"), table)},
                {{},
                 QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (DURUM, GTARIH) WHERE %3")
                     .arg(indexName(table, "DURUM_GTARIH"), table, kAwaitingResult)}};
    }

    QString quoteIdentifier(const QString& name) const override {
        QString n = name;
        return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }

    QStringList insertWithIdentity(const QString& insert) const override {
        return {insert, QStringLiteral("SELECT last_insert_rowid()")};
    }

    QString readLongText(const QString& column) const override { return column; }

    // Takes the database's write lock now (within the busy time-out).
    QStringList beginWriteCheck() const override { return {QStringLiteral("BEGIN IMMEDIATE")}; }
    QStringList endWriteCheck() const override { return {QStringLiteral("ROLLBACK")}; }

    // IMMEDIATE: a transaction that starts reading could not always take the
    // write lock later without failing at once.
    const TransactionTexts& transactionTexts() const override {
        static const TransactionTexts texts{
            QStringLiteral("BEGIN IMMEDIATE"),
            QStringLiteral("COMMIT"),
            QStringLiteral("ROLLBACK"),
            QStringLiteral("SAVEPOINT %1"),
            {QStringLiteral("ROLLBACK TO SAVEPOINT %1"), QStringLiteral("RELEASE SAVEPOINT %1")},
            QStringLiteral("RELEASE SAVEPOINT %1")};
        return texts;
    }

    // SQLite joins by nested loops: with the index, one seek a row; without
    // it, LOG grouped once and looked up through an automatic index.
    QString reportStatement(const ReportSource& r) const override {
        QString log = QStringLiteral("NULL"), logJoin;
        if (r.withLog && r.logIndexed) {
            log = QStringLiteral(
                      "(SELECT MAX(%2) FROM LOG L WHERE L.KAYITNO=CAST(S.%1 AS TEXT) AND "
                      "L.ISLEM='SMSGONDER')")
                      .arg(r.keyField, sortableLogDate(QStringLiteral("L.TARIH")));
        } else if (r.withLog) {
            log = QStringLiteral("L.TARIH");
            logJoin = QStringLiteral(
                          " LEFT JOIN (SELECT KAYITNO, MAX(%2) AS TARIH FROM LOG WHERE "
                          "ISLEM='SMSGONDER' GROUP BY KAYITNO) L ON L.KAYITNO=CAST(S.%1 AS TEXT)")
                          .arg(r.keyField, sortableLogDate(QStringLiteral("TARIH")));
        }
        return QStringLiteral(
                   "SELECT S.%1, S.%2, S.OPERATORSMSRESULT, S.%3, %4, CAST(S.%5 AS TEXT) FROM "
                   "%6 S%7 WHERE S.%1>=?")
            .arg(r.dateField, r.statusField, r.messageField, log, r.keyField, r.table, logJoin);
    }

    QString reportRowsStatement(const ReportSource& r, bool inKeyOrder) const override {
        return QStringLiteral(
                   "SELECT S.%1, S.%2, S.OPERATORSMSRESULT, S.%3, S.%4 FROM %5 S WHERE S.%1>=?%6")
            .arg(r.dateField, r.statusField, r.messageField, r.keyField, r.table,
                 inKeyOrder ? QStringLiteral(" ORDER BY S.%1").arg(r.keyField) : QString());
    }

    QString reportLogStatement() const override {
        return QStringLiteral(
            "SELECT CAST(KAYITNO AS INTEGER), KAYITNO, TARIH FROM LOG WHERE ISLEM='SMSGONDER' "
            "AND CAST(KAYITNO AS INTEGER)>=? ORDER BY CAST(KAYITNO AS INTEGER)");
    }

    QString reportLedgerStatement() const override {
        return QStringLiteral(
                   "SELECT MSGKEY, STATE, LASTATTEMPT, ATTEMPTS FROM TELVORA_DELIVERY WHERE "
                   "MSGTABLE=? AND %1")
            .arg(kReportLedgerEntries);
    }

    // Dates are ISO text here ("yyyy-MM-dd HH:mm:ss" or with a T): the day
    // alone sorts before every time of that day.
    QVariant reportSince(const QDate& day) const override {
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    QVariant logDate(const QDate& day) const override {
        return day.toString(QStringLiteral("MM.dd.yyyy"));
    }

    // Dates are text, "YYYY-MM-DD HH:MM:SS" or the ISO "T" form: the bare
    // column against the day's date (a range an index serves) narrows to the
    // boundary day and later, and datetime(), which reads both forms alike,
    // decides on those rows only. The result term is the index's own condition.
    // The rows come in the order they were added, as a scan of the table gave them.
    QString pollStatement(const QString& table, const QString& statusField,
                          const QString& dateField) const override {
        const QString lastDay = dateField.isEmpty()
                                    ? QString()
                                    : QStringLiteral(
                                          "%1>=date('now','localtime','-1 day') AND "
                                          "datetime(%1)>datetime('now','localtime','-1 day') AND ")
                                          .arg(dateField);
        return QStringLiteral(
                   "Select * from %1 where %2=1 AND %3OPERATORSMSID<>'' AND %4 ORDER BY rowid")
            .arg(table, statusField, lastDay, kAwaitingResult);
    }

private:
    static constexpr QLatin1StringView kAwaitingResult{
        "(OPERATORSMSRESULT IS NULL OR OPERATORSMSRESULT='')"};
};
}  // namespace

QString viewName(SchemaView view) {
    return view == SchemaView::ResSms ? QStringLiteral("QFO_RES_SMS")
                                      : QStringLiteral("QFO_SMS_RAPOR");
}

QString SqlDialect::logIndexStatement() {
    return QStringLiteral("CREATE INDEX IX_LOG_KAYITNO ON LOG (KAYITNO, ISLEM)");
}

const SqlDialect& SqlDialect::sqlServer() {
    static const SqlServerDialect d;
    return d;
}

const SqlDialect& SqlDialect::sqlite() {
    static const SqliteDialect d;
    return d;
}

const SqlDialect& SqlDialect::forDbmsName(const QString& dbmsName) {
    return dbmsName.contains(u"SQLite", Qt::CaseInsensitive) ? sqlite() : sqlServer();
}
