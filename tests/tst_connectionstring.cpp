#include <QTest>

#include "core/Errors.h"
#include "store/ConnectionString.h"

class TestConnectionString : public QObject {
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
    void refusesWithoutPassword_data();
    void refusesWithoutPassword();
};

void TestConnectionString::translates_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<QString>("databaseName");
    QTest::newRow("sqlite relative to settings folder")
        << "Provider=SQLite;Data Source=Telvora.db;" << false << "/etc/telvora/Telvora.db";
    QTest::newRow("sqlite absolute")
        << "Provider=SQLite;Data Source=/var/db/x.db" << false << "/var/db/x.db";
    QTest::newRow("MSDASQL data source")
        << "Provider=MSDASQL.1;Persist Security Info=False;Data Source=SMSDB;" << true
        << "DSN=SMSDB";
    QTest::newRow("MSDASQL with login")
        << "Provider=MSDASQL.1;Data Source=SMSDB;User ID=sa;Password=p;w" << true
        << "DSN=SMSDB;UID=sa;PWD=p";
    QTest::newRow("SQLOLEDB server and port")
        << "Provider=SQLOLEDB.1;Password=s3cret;Persist Security Info=True;User ID=sa;"
           "Initial Catalog=OTEL;Data Source=10.0.0.5,1500"
        << true
        << "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;DATABASE=OTEL;UID=sa;PWD=s3cret;"
           "TDS_Version=7.4;ClientCharset=UTF-8";
    QTest::newRow("SQLNCLI named instance")
        << "Provider=SQLNCLI11;Data Source=srv\\SQLEXPRESS;Initial Catalog=OTEL;User ID=u;"
           "Password=\"a;b\""
        << true
        << "DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS;DATABASE=OTEL;UID=u;PWD={a;b};TDS_Version=7.4;"
           "ClientCharset=UTF-8";
    QTest::newRow("MSOLEDBSQL local server default port")
        << "Provider=MSOLEDBSQL;Data Source=(local);Initial Catalog=X;User ID=u;Password=p" << true
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1433;DATABASE=X;UID=u;PWD=p;TDS_Version=7.4;"
           "ClientCharset=UTF-8";
    QTest::newRow("ODBC driver string unchanged")
        << "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD=p" << true
        << "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD=p";
    QTest::newRow("DSN string unchanged") << "DSN=OTEL;UID=u" << true << "DSN=OTEL;UID=u";
}

void TestConnectionString::translates() {
    QFETCH(QString, input);
    QFETCH(bool, odbc);
    QFETCH(QString, databaseName);
    const ConnectionTarget t = translateConnectionString(input, QStringLiteral("/etc/telvora"));
    QCOMPARE(t.kind == ConnectionTarget::Kind::Odbc, odbc);
    QCOMPARE(t.databaseName, databaseName);
    QCOMPARE(t.sqlServer, odbc);
}

void TestConnectionString::refusesWithoutPassword_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("named");
    QTest::newRow("windows authentication")
        << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Password=Gizli99;Data Source=srv"
        << "Integrated Security=SSPI";
    QTest::newRow("unknown provider")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Jet OLEDB:Database Password=Gizli99"
        << "Microsoft.Jet.OLEDB.4.0";
    QTest::newRow("no provider") << "Data Source=x;Password=Gizli99"
                                 << "Provider=";
    QTest::newRow("sql server without server") << "Provider=SQLOLEDB;Password=Gizli99"
                                               << "Data Source";
    QTest::newRow("empty") << ""
                           << "ConnectionStr";
}

void TestConnectionString::refusesWithoutPassword() {
    QFETCH(QString, input);
    QFETCH(QString, named);
    try {
        translateConnectionString(input, QStringLiteral("/tmp"));
        QFAIL("no error");
    } catch (const EException& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("Gizli99")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
