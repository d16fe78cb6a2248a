/*
 * Tests the SQL Server dialect and how the data module behaves when a server cannot be reached.
 * The dialect tests need no server: they compare the generated table, view, ledger, index and poll
 * statements with fixed text. The connection tests point a DataModule at a closed port or at a
 * local listener that never answers, and expect an OperatorError. realServer runs only when
 * TELVORA_TEST_MSSQL holds a connection string. Each connection test writes its settings into an
 * ini in a fresh temporary directory and sends operator messages to a RecordingPanel for its
 * scope.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "core/Errors.h"
#include "settings/Settings.h"
#include "store/DataModule.h"
#include "store/SqlDialect.h"

class TestSqlServer : public QObject {
    Q_OBJECT

private slots:
    void tableStatements();
    void viewsRunAsDynamicSqlOnlyWhenMissing();
    void deliveryLedgerIsMadeOnlyWhenMissing();
    void columnAndDefaultSteps_data();
    void columnAndDefaultSteps();
    void dialectOfTheReportedDbms_data();
    void dialectOfTheReportedDbms();
    void closedPortFailsWithDriverError();
    void silentServerEndsWithLoginTimeout();
    void realServer();
};

// createTables must give exactly two statements, the jobs table first and then SMS. Each is
// guarded by OBJECT_ID(...) IS NULL, so running it on a database that already has the table does
// nothing.
void TestSqlServer::tableStatements() {
    const QStringList tables = SqlDialect::sqlServer().createTables();
    QCOMPARE(tables.size(), 2);
    QVERIFY(tables[0].startsWith(
        u"IF OBJECT_ID(N'DTSMSJOBS', N'U') IS NULL\nCREATE TABLE [dbo].[DTSMSJOBS]("));
    QVERIFY(tables[1].startsWith(u"IF OBJECT_ID(N'SMS', N'U') IS NULL\nCREATE TABLE [dbo].[SMS]("));
    // Each fragment is checked on its own, and QVERIFY2 names the first one that is missing.
    for (const char* part : {"[JOBID] [int] IDENTITY(1,1) NOT NULL",
                             "CONSTRAINT [PK_DTKSMSJOBS_] PRIMARY KEY CLUSTERED",
                             "[SELECTSQL] [ntext] NULL", "[LASTEXECTIME] [datetime] NULL"})
        QVERIFY2(tables[0].contains(QLatin1String(part)), part);
    for (const char* part :
         {"[ID] [int] IDENTITY(1,1) NOT NULL", "CONSTRAINT [PK_SMS] PRIMARY KEY CLUSTERED",
          "[DURUM] [smallint] NULL", "[OPERATORSMSRESULT] [nvarchar](500) NULL"})
        QVERIFY2(tables[1].contains(QLatin1String(part)), part);
    // Both tables must carry the same clustered primary key options, including the filegroup.
    for (const QString& t : tables)
        QVERIFY(t.contains(
            u"WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
            u"ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]"));
}

// CREATE VIEW must be the first statement of its batch, so it cannot follow an IF directly. The
// view text goes into @sql and runs through sp_executesql. The probe is empty because the
// existence check is inside the statement itself.
void TestSqlServer::viewsRunAsDynamicSqlOnlyWhenMissing() {
    for (SchemaView view : {SchemaView::ResSms, SchemaView::SmsRapor}) {
        const SchemaStatement s = SqlDialect::sqlServer().createView(view);
        QVERIFY(s.probe.isEmpty());
        QVERIFY(s.sql.startsWith(
            QStringLiteral("IF NOT EXISTS (SELECT name FROM sysobjects WHERE name = N'%1')")
                .arg(viewName(view))));
        QVERIFY(s.sql.contains(QStringLiteral("SET @sql = N'CREATE VIEW ") + viewName(view) +
                               QStringLiteral(" AS")));
        QVERIFY(s.sql.contains(u"EXEC sp_executesql @sql"));
    }
    const QString res = SqlDialect::sqlServer().createView(SchemaView::ResSms).sql;
    // Literals inside the dynamic text are doubled.
    QVERIFY(res.contains(u"N''. Bu bir hatırlatma mesajidir.''"));
    QVERIFY(res.contains(u"ISNULL(CONVERT(varchar(8), GUCUSSAAT, 108), ''00:00'')"));
    const QString rapor = SqlDialect::sqlServer().createView(SchemaView::SmsRapor).sql;
    // Exactly two UNION ALL means the report view combines three selects.
    QCOMPARE(rapor.count(u"UNION ALL"), 2);
    // Style 112 reads the same under every login language and date format.
    QVERIFY(rapor.contains(u"CONVERT(datetime, CONVERT(varchar(8), SMS.GTARIH, 112), 112)"));
}

// The ledger is a single guarded step with an empty probe. Its clustered key on (MSGTABLE, MSGKEY)
// allows one ledger row per message of each table.
void TestSqlServer::deliveryLedgerIsMadeOnlyWhenMissing() {
    const QList<SchemaStatement> steps = SqlDialect::sqlServer().createDeliveryLedger();
    QCOMPARE(steps.size(), 1);
    const SchemaStatement& s = steps.first();
    QVERIFY(s.probe.isEmpty());
    QVERIFY(
        s.sql.startsWith(u"IF OBJECT_ID(N'TELVORA_DELIVERY', N'U') IS NULL\n"
                         u"CREATE TABLE [dbo].[TELVORA_DELIVERY]("));
    for (const char* part :
         {"[MSGTABLE] [nvarchar](128) NOT NULL", "[MSGKEY] [nvarchar](100) NOT NULL",
          "[MSGHASH] [varchar](64) NOT NULL", "[STATE] [varchar](20) NOT NULL",
          "[ATTEMPTS] [int] NOT NULL", "[REFUSALS] [int] NOT NULL", "[UNKNOWNS] [int] NOT NULL",
          "[LASTERROR] [nvarchar](1000) NULL", "[LASTATTEMPT] [datetime] NULL",
          "[NEXTTRY] [datetime] NULL", "[PROVIDERID] [nvarchar](500) NULL",
          "[ANSWER] [nvarchar](max) NULL",
          "CONSTRAINT [PK_TELVORA_DELIVERY] PRIMARY KEY CLUSTERED ([MSGTABLE] ASC, [MSGKEY] ASC)"})
        QVERIFY2(s.sql.contains(QLatin1String(part)), part);
}

// Each row pairs a statement the dialect built with its exact expected text, and
// columnAndDefaultSteps only compares the two. The statements are built here, so a dialect
// exception shows up while the data is being collected.
void TestSqlServer::columnAndDefaultSteps_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const SqlDialect& d = SqlDialect::sqlServer();
    QTest::newRow("column")
        << d.addColumn("dbo.MESAJ", "DURUM", "bit").sql
        << "IF NOT EXISTS (SELECT name FROM syscolumns WHERE id = OBJECT_ID(N'dbo.MESAJ') "
           "AND name = N'DURUM') ALTER TABLE dbo.MESAJ ADD DURUM bit";
    // The default is added only when no DF_SMS_GTARIH exists and GTARIH has no default yet
    // (cdefault = 0), so a default under another name is left alone.
    QTest::newRow("default")
        << d.addDateDefault()->sql
        << "IF NOT EXISTS (SELECT name FROM sysobjects WHERE name = N'DF_SMS_GTARIH') AND EXISTS "
           "(SELECT name FROM syscolumns WHERE id = OBJECT_ID(N'SMS') AND name = N'GTARIH' AND "
           "cdefault = 0) ALTER TABLE [dbo].[SMS] ADD CONSTRAINT [DF_SMS_GTARIH] DEFAULT "
           "(getdate()) FOR [GTARIH]";
    // No function around the status and date columns: the index can seek.
    QTest::newRow("poll")
        << d.pollStatement("SMS", "DURUM", "GTARIH")
        << "Select * from SMS WITH (NOLOCK) where GTARIH>GETDATE()-1 AND DURUM=1 AND "
           "OPERATORSMSID IS NOT NULL AND OPERATORSMSID<>'' AND "
           "(OPERATORSMSRESULT IS NULL OR OPERATORSMSRESULT='')";
    // With an empty date field the GTARIH condition is dropped completely, not left as an empty
    // comparison.
    QTest::newRow("poll without a date field")
        << d.pollStatement("SMS", "DURUM", "")
        << "Select * from SMS WITH (NOLOCK) where DURUM=1 AND OPERATORSMSID IS NOT NULL AND "
           "OPERATORSMSID<>'' AND (OPERATORSMSRESULT IS NULL OR OPERATORSMSRESULT='')";
    // value(i) gives an empty SchemaStatement when there are fewer indexes, so a missing index
    // fails its own row instead of reading past the end.
    const QList<SchemaStatement> indexes = d.createIndexes("SMS");
    QTest::newRow("status index")
        << indexes.value(0).sql
        << "IF NOT EXISTS (SELECT name FROM sys.indexes WHERE name = N'IX_SMS_DURUM' AND "
           "object_id = OBJECT_ID(N'SMS')) CREATE INDEX [IX_SMS_DURUM] ON SMS (DURUM)";
    QTest::newRow("poll index")
        << indexes.value(1).sql
        << "IF NOT EXISTS (SELECT name FROM sys.indexes WHERE name = N'IX_SMS_DURUM_GTARIH' AND "
           "object_id = OBJECT_ID(N'SMS')) CREATE INDEX [IX_SMS_DURUM_GTARIH] ON SMS "
           "(DURUM, GTARIH)";
    // The count is turned into a string so it fits the QString columns of the table.
    QTest::newRow("no other index") << QString::number(indexes.size()) << "2";
}

void TestSqlServer::columnAndDefaultSteps() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestSqlServer::dialectOfTheReportedDbms_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("dialect");
    QTest::newRow("SQL Server through FreeTDS") << "Microsoft SQL Server"
                                                << "SQL Server";
    QTest::newRow("SQLite ODBC driver") << "SQLite"
                                        << "SQLite";
    // An empty DBMS name falls back to the SQL Server dialect.
    QTest::newRow("nothing reported: the reference") << ""
                                                     << "SQL Server";
}

void TestSqlServer::dialectOfTheReportedDbms() {
    QFETCH(QString, dbms);
    QFETCH(QString, dialect);
    QCOMPARE(SqlDialect::forDbmsName(dbms).name(), dialect);
}

// Nothing listens on port 1 of the loopback address, so the connect is refused at once and no
// timeout is needed.
void TestSqlServer::closedPortFailsWithDriverError() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Telvora.Ini");
    writeSetting(ini, "Veritabani", "ConnectionStr",
                 "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=OTEL;User ID=sa;"
                 "Password=Gizli99");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    DataModule fdm(ini);
    try {
        fdm.startUp();
        QFAIL("start-up reached a server on a closed port");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().contains(u"Unable to connect"), qPrintable(e.message()));
        // The driver's message reaches the operator, but the password from the connection string
        // must not.
        QVERIFY(!e.message().contains(u"Gizli99"));
    }
    // The tables were not made on the server: the next start tries again.
    QCOMPARE(readSetting(ini, "Guncelleme", "Tablolar Yaratıldı", "?"), QStringLiteral("0"));
    // No dialect while closed: asking for one makes a new attempt.
    QVERIFY_THROWS_EXCEPTION(OperatorError, fdm.db.dialect());
}

// Port 0 in the zeroed address lets the kernel pick a free port.
void TestSqlServer::silentServerEndsWithLoginTimeout() {
    // A listener whose connections the kernel accepts but nobody ever answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    // The kernel completes the handshake for up to the backlog of queued connections, but nothing
    // ever calls accept. The client's login therefore waits for an answer that never comes.
    QVERIFY(::listen(listener, 4) == 0);
    // getsockname reads back the port the kernel chose, so it can be written into the connection
    // string.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Telvora.Ini");
    writeSetting(
        ini, "Veritabani", "ConnectionStr",
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;Password=Gizli99")
            .arg(ntohs(address.sin_port)));
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    DataModule fdm(ini);
    // Without a login time-out FreeTDS would wait here for ever.
    QVERIFY_THROWS_EXCEPTION(OperatorError, fdm.db.ensureOpen());
    ::close(listener);
}

// Runs against a real SQL Server only when the environment variable is set, and skips otherwise.
void TestSqlServer::realServer() {
    const QString odbc = qEnvironmentVariable("TELVORA_TEST_MSSQL");
    if (odbc.isEmpty()) QSKIP("TELVORA_TEST_MSSQL is not set: no SQL Server to test against");
    QTemporaryDir dir;
    const QString ini = dir.filePath("Telvora.Ini");
    writeSetting(ini, "Veritabani", "ConnectionStr", odbc);
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    DataModule fdm(ini);
    fdm.startUp();
    fdm.startUp();  // a second start changes nothing and fails nowhere
    // DF_SMS_GTARIH is a constraint, not a table, but it is also listed in sysobjects, so one
    // query checks all four names.
    for (const char* name : {"DTSMSJOBS", "QFO_RES_SMS", "QFO_SMS_RAPOR", "DF_SMS_GTARIH"}) {
        QSqlQuery q = fdm.db.select("SELECT name FROM sysobjects WHERE name = ?",
                                    {QString::fromLatin1(name)});
        QVERIFY2(q.next(), name);
    }
    // The Turkish text goes in as a bound parameter. The row must then show up in the messages
    // dataset.
    fdm.db.execute("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, 0)",
                   {"555", QStringLiteral("Günaydın")});
    fdm.messages.open();
    QVERIFY(fdm.messages.recordCount() >= 1);
    // Rows are removed by TEL so the shared database is left as it was found. If an earlier check
    // fails, this line is never reached.
    fdm.db.execute("DELETE FROM SMS WHERE TEL = ?", {"555"});
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSqlServer)
#include "tst_sqlserver.moc"
