/*
 * Checks the statements ListQuery builds against a live store. Each test fills the SMS table
 * through StoreFixture and builds a statement for the database's dialect and settings. It then
 * runs the statement as the reader does, through selectReadable or the database's select. Filter
 * cases compare the keys found with expectations for each dialect. The paging case passes the last
 * key read as the start of the next page, and the log case joins today's send entries back to
 * their message texts.
 */
#include <QTest>

#include "StoreFixture.h"
#include "store/ListQuery.h"

// The statements the window's reader thread reads the lists with, run on
// SQLite and (as tst_listquery_standin) on the SQL Server stand-in.
class TestListQuery : public QObject {
    Q_OBJECT

private slots:
    void filterSearchesTheList_data();
    void filterSearchesTheList();
    void pagesInKeyOrder_data();
    void pagesInKeyOrder();
    void todaysSendsFromLog();
};

namespace {
// Keys of the rows a statement reads, in order, as text, read as the reader thread reads them.
QStringList keysOf(DataModule& fdm, const ListQuery::Statement& st) {
    QSqlQuery q = selectReadable(fdm.db, st.sql, st.values, st.orderBy);
    QStringList keys;
    while (q.next()) keys << q.value(QStringLiteral("ID")).toString();
    return keys;
}

// Keys in the order rows were added.
QStringList addRows(StoreFixture& f, const QList<std::pair<QString, QString>>& rows, int status) {
    for (const auto& [tel, text] : rows)
        f.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (%1, %2, %3)")
                   .arg(f.text(tel), f.text(text))
                   .arg(status));
    // Reads back every key in the table, not only those just inserted, so after several calls the
    // last one returns the whole table.
    return f.list(QStringLiteral("SELECT ID FROM SMS ORDER BY ID"));
}
}  // namespace

void TestListQuery::filterSearchesTheList_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rows");        // indexes of the rows found, on SQLite
    QTest::addColumn<QList<int>>("serverRows");  // on SQL Server, whose collation decides case
    QTest::newRow("part of a number") << "TEL"
                                      << "5553" << QList<int>{2} << QList<int>{2};
    QTest::newRow("letter case") << "MESAJ"
                                 << "ISPARTA" << QList<int>{2} << QList<int>{2};
    // SQLite matches both dotted capital İ and plain i against "istanbul", the server's collation
    // only the plain one; the next case's dotless ı likewise finds ISPARTA only on SQLite.
    QTest::newRow("Turkish i's") << "MESAJ"
                                 << "istanbul" << QList<int>{0, 1} << QList<int>{1};
    QTest::newRow("dotless i") << "MESAJ"
                               << "ıspar" << QList<int>{2} << QList<int>{};
    QTest::newRow("percent is a letter") << "MESAJ"
                                         << "100%" << QList<int>{3} << QList<int>{3};
    QTest::newRow("underscore is a letter") << "MESAJ"
                                            << "a_b" << QList<int>{4} << QList<int>{4};
    QTest::newRow("wildcards are letters") << "MESAJ"
                                           << "*?[" << QList<int>{5} << QList<int>{5};
    // The typed text is trimmed before matching, so " 5551 " finds only the row numbered 5551.
    QTest::newRow("blanks around") << "TEL"
                                   << " 5551 " << QList<int>{0} << QList<int>{0};
    // A filter on a number column that matches nothing gives an empty list rather than an error.
    QTest::newRow("a number column") << "ID"
                                     << "99999" << QList<int>{} << QList<int>{};
}

void TestListQuery::filterSearchesTheList() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, serverRows);
    StoreFixture f;
    auto fdm = f.start();
    const QStringList keys = addRows(f,
                                     {{"5551", "İstanbul"},
                                      {"5552", "istanbul"},
                                      {"5553", "ISPARTA"},
                                      {"5554", "100% indirim"},
                                      {"5555", "a_b"},
                                      {"5556", "*?[ aXb 100"}},
                                     0);
    QStringList wanted;
    // The data rows hold indexes into keys, so expectations do not depend on the key values the
    // table hands out.
    for (int row : f.standin() ? serverRows : rows) wanted << keys[row];
    const ListQuery::Statement st = ListQuery::rows(fdm->db.dialect(), fdm->settings(),
                                                    ListQuery::Kind::Pending, {{field, typed}});
    QStringList found = keysOf(*fdm, st);
    // Sorted so that only which rows were found is compared, not the order the statement returns
    // them in.
    found.sort();
    QCOMPARE(found, wanted);
    // The typed text is bound, never part of the statement.
    QVERIFY(!st.sql.contains(typed.trimmed()));
}

void TestListQuery::pagesInKeyOrder_data() {
    QTest::addColumn<bool>("sent");
    QTest::newRow("sent, newest first") << true;
    QTest::newRow("pending, oldest first") << false;
}

void TestListQuery::pagesInKeyOrder() {
    QFETCH(bool, sent);
    const ListQuery::Kind kind = sent ? ListQuery::Kind::Sent : ListQuery::Kind::Pending;
    StoreFixture f;
    auto fdm = f.start();
    // One row of the other status before the seven and one after, so a statement that ignored
    // DURUM would show them at an end of the read.
    addRows(f, {{"5598", "other"}}, sent ? 0 : 1);
    QList<std::pair<QString, QString>> rows;
    for (int i = 0; i < 7; ++i)
        rows.append({QStringLiteral("55%1").arg(i), QStringLiteral("m%1").arg(i)});
    addRows(f, rows, sent ? 1 : 0);
    addRows(f, {{"5599", "other"}}, sent ? 0 : 1);
    const QStringList keys =
        f.list(QStringLiteral("SELECT ID FROM SMS WHERE DURUM=%1 ORDER BY ID").arg(sent ? 1 : 0));
    const SqlDialect& d = fdm->db.dialect();
    QStringList read;
    QVariant after;
    // Seven rows at three a page come as 3, 3 and 1, and the empty fourth page ends the loop; a
    // page repeating or skipping rows breaks the comparison below.
    for (int page = 0; page < 4; ++page) {
        const QStringList got =
            keysOf(*fdm, ListQuery::rows(d, fdm->settings(), kind, {}, after, 3));
        QVERIFY(got.size() <= 3);
        if (got.isEmpty()) break;
        read << got;
        // The next page starts after this key: falling keys on the sent list, rising on the
        // pending one.
        after = got.last().toInt();
    }
    QCOMPARE(read, sent ? QStringList(keys.rbegin(), keys.rend()) : keys);
    // A filter pages alike: the rows it finds, however far back.
    const QStringList found =
        keysOf(*fdm, ListQuery::rows(d, fdm->settings(), kind, {{"TEL", "556"}}, {}, 3));
    // Only "556", the seventh number, contains 556: it is the last pending row, past the first
    // page of three, and the first sent row.
    QCOMPARE(found, QStringList{keys.last()});
    QSqlQuery count = fdm->db.select(ListQuery::count(d, fdm->settings(), kind).sql);
    QVERIFY(count.next());
    // The count covers only the chosen status, so the two rows of the other status are left out:
    // 7.
    QCOMPARE(count.value(0).toInt(), keys.size());
}

void TestListQuery::todaysSendsFromLog() {
    StoreFixture f;
    auto fdm = f.start();
    const QStringList keys =
        addRows(f, {{"5551", "kısa"}, {"5552", QString(200, u'x')}, {"5553", "dün"}}, 1);
    const SqlDialect& d = fdm->db.dialect();
    const QDate today = QDate::currentDate();
    const auto log = [&](const QDate& day, const QString& key, const char* what) {
        fdm->db.execute(QStringLiteral("INSERT INTO LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, "
                                       "KAYITNO, DEGISIKLIK) VALUES (?, '10:00:00', 'RES', 'SMS', "
                                       "?, ?, 'GONDERILDI')"),
                        {d.logDate(day), QString::fromLatin1(what), key});
    };
    log(today, keys[0], "SMSGONDER");
    log(today, keys[1], "SMSGONDER");
    log(today, QStringLiteral("424242"), "SMSGONDER");  // its row is gone: one part
    log(today, keys[0], "BASKA");                       // not a send
    log(today.addDays(-1), keys[2], "SMSGONDER");
    const ListQuery::Statement st = ListQuery::sendsOn(d, fdm->settings(), today);
    QSqlQuery q = fdm->db.select(st.sql, st.values);
    QStringList texts;
    // Column 0 is the message text, null for a log entry whose row is gone; only four characters
    // are kept, so the 200-character text compares as "xxxx".
    while (q.next())
        texts << (q.value(0).isNull() ? QStringLiteral("<none>") : q.value(0).toString().left(4));
    texts.sort();
    // Three entries: the two rows sent today and the gone row; the other operation and yesterday's
    // send are left out.
    QCOMPARE(texts, (QStringList{"<none>", "kısa", "xxxx"}));
}

QTEST_GUILESS_MAIN(TestListQuery)
#include "tst_listquery.moc"
