#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "StoreFixture.h"
#include "console/DatasetFilter.h"
#include "console/DatasetModel.h"

class TestDatasetModel : public QObject {
    Q_OBJECT

private slots:
    void followsTheDatasetThroughItsLife();
    void editReachesTheDatabase_data();
    void editReachesTheDatabase();
    void lockedModelNeitherEditsNorMoves();
    void filterFoldsCaseAndTurkishLetters_data();
    void filterFoldsCaseAndTurkishLetters();
};

namespace {
// The column is looked up by field name, so the tests do not depend on the order of SMS's columns.
QModelIndex cell(DatasetModel& m, int row, const char* field) {
    return m.index(row, m.dataset().fieldIndex(QString::fromLatin1(field)));
}
}  // namespace

void TestDatasetModel::followsTheDatasetThroughItsLife() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'bir', 0), ('5552', NULL, 0)");
    Dataset& t = fdm->messages;
    // The model is built before open(), so it must start empty and then grow through the dataset's
    // changes.
    DatasetModel model(t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Records each currentRowChanged; the checks read the row from the latest emission.
    QSignalSpy current(&model, &DatasetModel::currentRowChanged);
    QCOMPARE(model.rowCount(), 0);

    t.open();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(t.fieldIndex("TEL"), Qt::Horizontal).toString(), "TEL");
    QCOMPARE(model.data(cell(model, 0, "MESAJ")).toString(), "bir");
    QCOMPARE(model.data(cell(model, 1, "MESAJ")), QVariant(QString()));  // NULL shows empty

    t.next();
    QCOMPARE(current.last().at(0).toInt(), 1);
    // Marks live in the model: row 0 is marked and row 1 is not, and a close and reopen clears
    // them.
    model.setRowMarked(0, true);
    QVERIFY(model.data(cell(model, 0, "TEL"), DatasetModel::MarkedRole).toBool());
    QVERIFY(!model.data(cell(model, 1, "TEL"), DatasetModel::MarkedRole).toBool());
    // The tool tip role returns the cell's text as well.
    QCOMPARE(model.data(cell(model, 0, "MESAJ"), Qt::ToolTipRole).toString(), "bir");

    // append adds a third row at index 2 and makes it current. The setValue shows in the model
    // before any post, and cancel removes the row again.
    t.append();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(current.last().at(0).toInt(), 2);
    t.setValue("TEL", "5553");
    QCOMPARE(model.data(cell(model, 2, "TEL")).toString(), "5553");
    t.cancel();
    QCOMPARE(model.rowCount(), 2);

    t.close();
    // A closed dataset has no fields, so the columns drop to zero along with the rows.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    t.open();
    QVERIFY(!model.isRowMarked(0));  // a reopened list starts unmarked
}

void TestDatasetModel::editReachesTheDatabase_data() {
    QTest::addColumn<bool>("byMoving");
    QTest::newRow("posted by moving to another row") << true;
    QTest::newRow("posted explicitly") << false;
}

void TestDatasetModel::editReachesTheDatabase() {
    QFETCH(bool, byMoving);
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'bir', 0), ('5552', 'iki', 0)");
    fdm->messages.open();
    DatasetModel model(fdm->messages);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The model shows the new text while the table still holds 'iki'. Moving to row 0 or calling
    // post() writes it, and both end in Browse state.
    QVERIFY(model.setData(cell(model, 1, "MESAJ"), "düzeltildi"));
    QCOMPARE(model.data(cell(model, 1, "MESAJ")).toString(), "düzeltildi");
    QCOMPARE(f.scalar("SELECT MESAJ FROM SMS WHERE TEL='5552'").toString(), "iki");
    QVERIFY(byMoving ? model.moveTo(0) : model.post());
    QCOMPARE(f.scalar("SELECT MESAJ FROM SMS WHERE TEL='5552'").toString(), "düzeltildi");
    QCOMPARE(fdm->messages.state(), Dataset::State::Browse);

    // An editor closed with the text unchanged begins no edit.
    QVERIFY(model.setData(cell(model, 0, "TEL"), "5551"));
    QCOMPARE(fdm->messages.state(), Dataset::State::Browse);
}

void TestDatasetModel::lockedModelNeitherEditsNorMoves() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('5551', 0), ('5552', 0)");
    fdm->messages.open();
    DatasetModel model(fdm->messages);
    model.setLocked(true);
    // Once locked, the cell is not editable and setData returns false. moveTo(1) is ignored, so
    // recNo stays 0.
    QVERIFY(!(model.flags(cell(model, 1, "TEL")) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(cell(model, 1, "TEL"), "x"));
    model.moveTo(1);
    QCOMPARE(fdm->messages.recNo(), 0);
}

void TestDatasetModel::filterFoldsCaseAndTurkishLetters_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("phones");
    // The rows are 1 'IYI GECELER', 2 'İyi yolculuklar' and 3 'Hoş geldiniz'; an empty pattern
    // keeps all three.
    QTest::newRow("empty pattern keeps all") << "" << QStringList{"1", "2", "3"};
    QTest::newRow("lower finds upper") << "iyi" << QStringList{"1", "2"};
    QTest::newRow("dotted capital finds dotless") << "İYI" << QStringList{"1", "2"};
    QTest::newRow("inside the text") << "yolcu" << QStringList{"2"};
    QTest::newRow("no match") << "merhaba" << QStringList{};
}

void TestDatasetModel::filterFoldsCaseAndTurkishLetters() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, phones);
    StoreFixture f;
    auto fdm = f.start();
    f.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'IYI GECELER', 0), "
        "('2', 'İyi yolculuklar', 0), ('3', 'Hoş geldiniz', 0)");
    fdm->messages.open();
    DatasetModel model(fdm->messages);
    DatasetFilter filter;
    filter.setSourceModel(&model);
    QAbstractItemModelTester tester(&filter,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The pattern applies to MESAJ only. The rows left are read by TEL in proxy order and compared
    // with the expected phones.
    filter.setColumnPattern(fdm->messages.fieldIndex("MESAJ"), pattern);
    QStringList shown;
    for (int r = 0; r < filter.rowCount(); ++r)
        shown << filter.index(r, fdm->messages.fieldIndex("TEL")).data().toString();
    QCOMPARE(shown, phones);
}

QTEST_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
