/*
 * Checks how translateConnectionString turns an OLE DB-style or ODBC string, plus a settings
 * folder, into a ConnectionTarget with a kind, a databaseName and a dialect. It also checks
 * connectHint, qodbcDatabaseName and maskSecrets. Each row gives the exact expected output. A
 * refused string must throw OperatorError whose message names the offending part and never
 * contains the password text Gizli99.
 */
#include <QMap>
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
    void namedInstanceWithoutPortGetsAHint();
    void qtOdbcDriverGetsTheStringItPasses_data();
    void qtOdbcDriverGetsTheStringItPasses();
    void masksDriverTexts_data();
    void masksDriverTexts();
};

// Each row lists the input, whether the target is ODBC, the exact databaseName and a dialect key
// that 297 maps to the enum.
void TestConnectionString::translates_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<QString>("databaseName");
    // "sqlite", "sqlserver", or "driver": the opened connection tells.
    QTest::addColumn<QString>("dialect");
    // A relative Data Source is joined to the folder passed at 293, "/etc/telvora".
    QTest::newRow("sqlite relative to settings folder")
        << "Provider=SQLite;Data Source=Telvora.db;" << false << "/etc/telvora/Telvora.db"
        << "sqlite";
    QTest::newRow("sqlite absolute")
        << "Provider=SQLite;Data Source=/var/db/x.db" << false << "/var/db/x.db"
        << "sqlite";
    // An MSDASQL data source becomes DSN=…, with an ODBC kind and the dialect left to the driver.
    QTest::newRow("MSDASQL data source")
        << "Provider=MSDASQL.1;Persist Security Info=False;Data Source=SMSDB;" << true
        << "DSN=SMSDB"
        << "driver";
    // The password is unquoted, so ';' ends it: PWD=p, and the trailing "w" is dropped.
    QTest::newRow("MSDASQL with login")
        << "Provider=MSDASQL.1;Data Source=SMSDB;User ID=sa;Password=p;w" << true
        << "DSN=SMSDB;UID=sa;PWD=p"
        << "driver";
    QTest::newRow("SQLOLEDB server and port")
        << "Provider=SQLOLEDB.1;Password=s3cret;Persist Security Info=True;User ID=sa;"
           "Initial Catalog=OTEL;Data Source=10.0.0.5,1500"
        << true
        << "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;DATABASE=OTEL;UID=sa;PWD=s3cret;"
           "TDS_Version=7.4;Timeout=60;ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
    // A named instance keeps its backslash and gets no PORT; the quoted "a;b" is re-braced as
    // {a;b}.
    QTest::newRow("SQLNCLI named instance")
        << "Provider=SQLNCLI11;Data Source=srv\\SQLEXPRESS;Initial Catalog=OTEL;User ID=u;"
           "Password=\"a;b\""
        << true
        << "DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS;DATABASE=OTEL;UID=u;PWD={a;b};TDS_Version=7.4;"
           "Timeout=60;ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
    QTest::newRow("MSOLEDBSQL local server default port")
        << "Provider=MSOLEDBSQL;Data Source=(local);Initial Catalog=X;User ID=u;Password=p" << true
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1433;DATABASE=X;UID=u;PWD=p;TDS_Version=7.4;"
           "Timeout=60;ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
    // A FreeTDS driver string stays as typed, with ";APP=Telvora" appended, and counts as SQL
    // Server.
    QTest::newRow("ODBC driver string unchanged")
        << "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD=p" << true
        << "Driver={FreeTDS};Server=h;Port=1433;UID=u;PWD=p;APP=Telvora"
        << "sqlserver";
    // Another driver's string gets no APP, and its dialect is asked of the driver.
    QTest::newRow("ODBC driver string of another driver")
        << "Driver={SQLite3};Database=/var/db/x.db" << true
        << "Driver={SQLite3};Database=/var/db/x.db"
        << "driver";
    // Inside quotes, "" collapses to one quote, so "say ""hi"";" gives say "hi"; and is then
    // braced.
    QTest::newRow("doubled quotes in a password")
        << "Provider=SQLOLEDB;Data Source=h,1;User ID=u;Password=\"say \"\"hi\"\";\";Initial "
           "Catalog=D"
        << true
        << "DRIVER={FreeTDS};SERVER=h;PORT=1;DATABASE=D;UID=u;PWD={say \"hi\";};TDS_Version=7.4;"
           "Timeout=60;ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
    // A braced value keeps its doubled }} as typed; with no Initial Catalog there is no DATABASE
    // key.
    QTest::newRow("braces in a password")
        << "Provider=SQLOLEDB;Data Source=h,1;User ID=u;Password={a}}b;c}" << true
        << "DRIVER={FreeTDS};SERVER=h;PORT=1;UID=u;PWD={a}}b;c};TDS_Version=7.4;Timeout=60;"
           "ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
    // A DSN string is unchanged and gets no APP.
    QTest::newRow("DSN string unchanged") << "DSN=OTEL;UID=u" << true << "DSN=OTEL;UID=u"
                                          << "driver";
    // An installer's encryption keys reach FreeTDS instead of being dropped.
    for (const char* encrypt : {"Encrypt=yes", "Use Encryption for Data=True", "Encrypt=Mandatory"})
        QTest::addRow("%s, certificate trusted", encrypt)
            << QStringLiteral(
                   "Provider=MSOLEDBSQL;Data Source=h,1;User ID=u;Password=p;%1;"
                   "TrustServerCertificate=yes")
                   .arg(QLatin1String(encrypt))
            << true
            << "DRIVER={FreeTDS};SERVER=h;PORT=1;UID=u;PWD=p;TDS_Version=7.4;Timeout=60;"
               "ClientCharset=UTF-8;APP=Telvora;Encryption=require"
            << "sqlserver";
    // Encrypt=no adds no Encryption key.
    QTest::newRow("Encrypt=no")
        << "Provider=MSOLEDBSQL;Data Source=h,1;User ID=u;Password=p;Encrypt=no" << true
        << "DRIVER={FreeTDS};SERVER=h;PORT=1;UID=u;PWD=p;TDS_Version=7.4;Timeout=60;"
           "ClientCharset=UTF-8;APP=Telvora"
        << "sqlserver";
}

// The kind is compared as a bool, and the dialect through the key map.
void TestConnectionString::translates() {
    QFETCH(QString, input);
    QFETCH(bool, odbc);
    QFETCH(QString, databaseName);
    QFETCH(QString, dialect);
    const ConnectionTarget t = translateConnectionString(input, QStringLiteral("/etc/telvora"));
    QCOMPARE(t.kind == ConnectionTarget::Kind::Odbc, odbc);
    QCOMPARE(t.databaseName, databaseName);
    using D = ConnectionTarget::Dialect;
    const QMap<QString, D> dialects{
        {"sqlite", D::Sqlite}, {"sqlserver", D::SqlServer}, {"driver", D::AskDriver}};
    QCOMPARE(t.dialect, dialects.value(dialect));
}

// Each row has an input holding Gizli99, and the text the error message must contain.
void TestConnectionString::refusesWithoutPassword_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("named");
    // Windows authentication is refused by name, even with a password present.
    QTest::newRow("windows authentication")
        << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Password=Gizli99;Data Source=srv"
        << "Integrated Security=SSPI";
    QTest::newRow("unknown provider")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Jet OLEDB:Database Password=Gizli99"
        << "Microsoft.Jet.OLEDB.4.0";
    // With no provider the message names "Provider=".
    QTest::newRow("no provider") << "Data Source=x;Password=Gizli99"
                                 << "Provider=";
    QTest::newRow("sql server without server") << "Provider=SQLOLEDB;Password=Gizli99"
                                               << "Data Source";
    // An empty string gives a message naming "ConnectionStr".
    QTest::newRow("empty") << ""
                           << "ConnectionStr";
    // A provider value that runs on into the password must not carry it along.
    QTest::newRow("missing ';' before the password") << "Provider=OraOLEDB.Oracle Password=Gizli99"
                                                     << "OraOLEDB.Oracle Password=***";
    // An unclosed quote runs to the end of the string; the message repeats the rest with the PWD
    // value masked.
    QTest::newRow("unclosed quote") << "Provider=\"OraOLEDB;User ID=u;PWD=Gizli99;x=1"
                                    << "OraOLEDB;User ID=u;PWD=***;x=1";
    // A password glued to "pwd" with no '=' is still masked, shown as pwd=***.
    QTest::newRow("key without '='") << "Provider=Ora pwdGizli99;Data Source=x"
                                     << "Ora pwd=***\"";
    // A quoted password is masked whole, up to its closing quote, with its ';'.
    QTest::newRow("quoted password holding ';'") << "Provider={Ora Password=\"a;Gizli99\";b}"
                                                 << "Ora Password=***";
    // Spaces around '=' disappear in the message, and an unclosed single quote still has its value
    // masked.
    QTest::newRow("unclosed quote inside the password")
        << "Provider=\"Ora PASSWORD = 'Gizli;Gizli99"
        << "Ora PASSWORD=***";
    // Every password key is masked, not just the first.
    QTest::newRow("two password keys") << "Provider=\"Ora Pwd=a;Password=Gizli99"
                                       << "Ora Pwd=***;Password=***";
    // FreeTDS cannot check the certificate from the string: not encrypted without a word.
    QTest::newRow("encryption whose certificate must be checked")
        << "Provider=MSOLEDBSQL;Data Source=h;User ID=u;Password=Gizli99;Encrypt=yes"
        << "TrustServerCertificate=yes";
    // Strict encryption is refused and named.
    QTest::newRow("strict encryption")
        << "Provider=MSOLEDBSQL;Data Source=h;User ID=u;Password=Gizli99;Encrypt=Strict"
        << "Encrypt=Strict";
}

// QFAIL runs only if the translation returns; a thrown OperatorError must both name the part and
// hide Gizli99.
void TestConnectionString::refusesWithoutPassword() {
    QFETCH(QString, input);
    QFETCH(QString, named);
    try {
        translateConnectionString(input, QStringLiteral("/tmp"));
        QFAIL("no error");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("Gizli99")), qPrintable(e.message()));
    }
}

// A named instance with no port gets a hint naming UDP 1434 and TCP/IP; an explicit port, or a
// plain server, gets an empty hint.
void TestConnectionString::namedInstanceWithoutPortGetsAHint() {
    const QString named = connectHint(
        translateConnectionString("Provider=SQLOLEDB;Data Source=srv\\SQLEXPRESS;User ID=u", "/")
            .databaseName);
    QVERIFY2(named.contains(u"UDP 1434") && named.contains(u"TCP/IP"), qPrintable(named));
    QCOMPARE(connectHint("DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS;PORT=1500"), QString());
    QCOMPARE(connectHint("DRIVER={FreeTDS};SERVER=srv;PORT=1433"), QString());
}

// A string without a DSN passes whole. A DSN value moves to the front without its key, and the
// other keys follow.
void TestConnectionString::qtOdbcDriverGetsTheStringItPasses_data() {
    QTest::addColumn<QString>("odbc");
    QTest::addColumn<QString>("forQt");  // Qt puts "DSN=" in front of this one
    QTest::newRow("driver string") << "Driver={FreeTDS};Server=h"
                                   << "Driver={FreeTDS};Server=h";
    QTest::newRow("server only") << "DSN=x;SERVER=h"
                                 << "DSN=x;SERVER=h";
    QTest::newRow("DSN alone") << "DSN=OTEL"
                               << "OTEL";
    // The DSN key is matched whatever its case and the spaces around '='.
    QTest::newRow("DSN with login") << "dsn = OTEL;UID=u;PWD={p;w}"
                                    << "OTEL;UID=u;PWD={p;w}";
    QTest::newRow("DSN later") << "UID=u;DSN=OTEL"
                               << "OTEL;UID=u";
    // FILEDSN gives its path first, without the key.
    QTest::newRow("file data source") << "FILEDSN=/etc/otel.dsn;PWD=p"
                                      << "/etc/otel.dsn;PWD=p";
}

void TestConnectionString::qtOdbcDriverGetsTheStringItPasses() {
    QFETCH(QString, odbc);
    QFETCH(QString, forQt);
    QCOMPARE(qodbcDatabaseName(odbc), forQt);
}

// maskSecrets replaces, in a driver's text, each place where the connection string's password
// appears.
void TestConnectionString::masksDriverTexts_data() {
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    // With the brace unclosed, the password is what follows Pwd=, and only it becomes ***.
    QTest::newRow("driver manager quoting the string")
        << "Driver={x;Pwd=Gizli99"
        << "[unixODBC][Driver Manager]Can't open lib 'x;Pwd=Gizli99' : file not found"
        << "[unixODBC][Driver Manager]Can't open lib 'x;Pwd=***' : file not found";
    // The password is sought in its unescaped form, Giz"li99, not as written in the string.
    QTest::newRow("password quoted in a message")
        << "Provider=SQLOLEDB;Data Source=h;Password=\"Giz\"\"li99\""
        << "login 'Giz\"li99' refused"
        << "login '***' refused";
    // With no password in the text, it is returned unchanged.
    QTest::newRow("no password in the text") << "DSN=x;PWD=Gizli99"
                                             << "Data source not found"
                                             << "Data source not found";
}

void TestConnectionString::masksDriverTexts() {
    QFETCH(QString, connectionString);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(maskSecrets(text, connectionString), masked);
}

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
