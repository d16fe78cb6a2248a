#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "ReportFixture.h"
#include "console/GridView.h"
#include "console/MainWindow.h"
#include "console/MessageBox.h"
#include "console/ReportView.h"
#include "core/TextCatalog.h"
#include "engine/EngineThread.h"
#include "engine/ReportReader.h"
#include "settings/Settings.h"

// The "Rapor" tab on the offscreen platform, over a seeded database.
class TestReportView : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        MessageBox::reset();
        TextCatalog::clear();
    }
    void chartTableAndUnknownTexts();
    void newestFirstWithoutQuietDays();
    void textsInTheChosenLanguage();
    void slowReportLeavesTheWindowFreeAndStops_data();
    void slowReportLeavesTheWindowFreeAndStops();
    void exportsCsv();
    void tabTakesTheGridsPlace();
};

namespace {
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 3);

// Five rows over three days: delivered, not delivered, an unknown result
// text, and a held row.
struct Seeded : ReportFixture {
    Seeded() {
        row(1, 1, "2026-03-01 10:00:00", QString(), "ILETILDI");
        row(2, 1, "2026-03-02 10:00:00", QString(), "ILETILDI");
        row(3, 1, "2026-03-02 11:00:00", QString(), "ILETILMEDI");
        row(4, 1, "2026-03-03 11:00:00", QString(), "KUYRUKTA");
        row(5, 0, "2026-03-03 11:00:00", QString(), QString());
        ledger(5, "held", {}, 0);
    }
};

// Until the answer to the last request is on screen.
bool answered(ReportView& view) {
    QSignalSpy shown(&view, &ReportView::shown);
    while (view.reading())
        if (!shown.wait(30000)) return false;
    return true;
}

QStringList column(QTableWidget* table, int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) out << table->item(r, c)->text();
    return out;
}

// Per stack, its value on each day.
QList<QList<qreal>> stacks(QChartView* view) {
    QList<QList<qreal>> out;
    const auto series = view->chart()->series();
    if (series.size() != 1) return out;
    for (QBarSet* set : static_cast<QStackedBarSeries*>(series.first())->barSets()) {
        QList<qreal> values;
        for (int i = 0; i < set->count(); ++i) values << set->at(i);
        out << values;
    }
    return out;
}
}  // namespace

void TestReportView::chartTableAndUnknownTexts() {
    Seeded s;
    ReportView view(*s.fdm);
    view.resize(900, 600);
    view.show();
    view.setRange(kFrom, kTo);
    QVERIFY(view.readingLabel()->isVisible());
    // In the range row after "Yenile", not loose over the chart.
    const QWidget* refresh = view.findChild<QWidget*>(QStringLiteral("ReportRefresh"));
    QVERIFY(view.readingLabel()->x() > refresh->x());
    QVERIFY(answered(view));
    QVERIFY(!view.readingLabel()->isVisible());
    // Delivered, not delivered, waiting, unknown, refused or held.
    QCOMPARE(stacks(view.chartView()),
             (QList<QList<qreal>>{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}}));
    QTableWidget* table = view.table();
    QCOMPARE(table->rowCount(), 4);  // three days and the total
    QCOMPARE(table->horizontalHeaderItem(8)->text(), QStringLiteral("Parça"));
    QCOMPARE(table->horizontalHeaderItem(6)->toolTip(),
             QStringLiteral("Reddedildi / Bekletiliyor"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("02.03.2026"));
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("4"));
    QCOMPARE(table->item(3, 6)->text(), QStringLiteral("1"));
    QVERIFY(view.unmappedLabel()->isVisible());
    QVERIFY2(view.unmappedLabel()->text().contains(u"\"KUYRUKTA\" (1)"),
             qPrintable(view.unmappedLabel()->text()));
    QVERIFY(!view.errorLabel()->isVisible());

    // A new range reads again, from the date boxes.
    view.findChild<QDateEdit*>("ReportFrom")->setDate(QDate(2026, 3, 3));
    QVERIFY(answered(view));
    QCOMPARE(table->rowCount(), 2);
}

// The chart shows every day of the range; the table the days with rows,
// newest first, then the total.
void TestReportView::newestFirstWithoutQuietDays() {
    Seeded s;
    ReportView view(*s.fdm);
    view.setRange(QDate(2026, 2, 27), QDate(2026, 3, 5));
    QVERIFY(answered(view));
    QCOMPARE(stacks(view.chartView()).value(0).size(), 7);
    QCOMPARE(column(view.table(), 0),
             (QStringList{"03.03.2026", "02.03.2026", "01.03.2026", "Toplam"}));
    QCOMPARE(column(view.table(), 1), (QStringList{"1", "2", "1", "4"}));

    // A range without a row: the total alone.
    view.setRange(QDate(2026, 1, 1), QDate(2026, 1, 31));
    QVERIFY(answered(view));
    QCOMPARE(column(view.table(), 0), QStringList{"Toplam"});
}

// The window speaks the chosen language; the CSV keeps its Turkish captions.
void TestReportView::textsInTheChosenLanguage() {
    Seeded s;
    ReportView view(*s.fdm);
    TextCatalog::set({{"Text.ReportSent", "Sent"},
                      {"Text.ReportTotal", "Total"},
                      {"Text.ReportDelivered", "Delivered"},
                      {"Text.ReportUnmapped", "Unknown results: %1"}});
    view.setRange(kFrom, kTo);
    QVERIFY(answered(view));
    QCOMPARE(view.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Sent"));
    QCOMPARE(column(view.table(), 0).last(), QStringLiteral("Total"));
    const auto sets =
        static_cast<QStackedBarSeries*>(view.chartView()->chart()->series().first())->barSets();
    QCOMPARE(sets.first()->label(), QStringLiteral("Delivered"));
    QCOMPARE(view.unmappedLabel()->text(), QStringLiteral("Unknown results: \"KUYRUKTA\" (1)"));
    const QString path = s.store.dirPath() + "/rapor.csv";
    QVERIFY(view.exportCsv(path));
    QVERIFY(readBytes(path).startsWith("\xEF\xBB\xBFGün;Gönderilen;"));
}

void TestReportView::slowReportLeavesTheWindowFreeAndStops_data() {
    QTest::addColumn<QString>("updateTable");
    QTest::newRow("joined with LOG by Qt's driver") << "SMS";
    QTest::newRow("read through SQLite's own interface") << "";
}

// A report that takes long (here a message table whose every read first
// counts to four billion) runs beside the window: its event loop goes on,
// a newer request supersedes it, and a stop cancels the query at once
// instead of waiting for it.
void TestReportView::slowReportLeavesTheWindowFreeAndStops() {
    QFETCH(QString, updateTable);
    Seeded s;
    s.fdm->settings().updateTableName = updateTable;
    s.store.exec(
        "CREATE VIEW SLOW AS SELECT S.* FROM SMS S, (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
        "SELECT n+1 FROM c WHERE n < 4000000000) SELECT count(*) AS k FROM c) W");
    s.fdm->settings().tableName = QStringLiteral("SLOW");
    ReportView view(*s.fdm);
    view.show();
    QSignalSpy shown(&view, &ReportView::shown);
    view.findChild<QPushButton*>("ReportRefresh")->click();
    QVERIFY(view.reading() && view.readingLabel()->isVisible());
    bool ticked = false;
    QTimer::singleShot(0, &view, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    view.findChild<QPushButton*>("ReportRefresh")->click();  // the first answer is dropped
    QVERIFY(view.reading());
    QVERIFY(view.reader()->stop(std::chrono::seconds(60)));
    QVERIFY(!view.reading());
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 0);
}

void TestReportView::exportsCsv() {
    Seeded s;
    ReportView view(*s.fdm);
    view.setRange(kFrom, kTo);
    const QString path = s.store.dirPath() + "/rapor.csv";
    MessageBox::setDialogHook([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(path);
        return int(QDialog::Accepted);
    });
    QVERIFY(answered(view));
    view.findChild<QPushButton*>("ReportExport")->click();
    const QByteArray csv = readBytes(path);
    QVERIFY(
        csv.startsWith("\xEF\xBB\xBF"
                       "Gün;Gönderilen;"));
    QVERIFY2(csv.contains("\r\nToplam;4;2;1;1;0;1;4;4\r\n"), csv.constData());

    // A folder that cannot be written: the standard error box, nothing half written.
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::Ok);
    QVERIFY(!view.exportCsv(s.store.dirPath() + "/yok/rapor.csv"));
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageBox::Kind::Error);
}

// The third list tab shows the report where the grid was; back, the grid.
void TestReportView::tabTakesTheGridsPlace() {
    Seeded s;
    EngineThread engine;
    MainWindow window(*s.fdm, engine);
    window.show();
    QTabBar* tabs = window.tabDurum();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Rapor"));
    auto* view = window.findChild<ReportView*>();
    QVERIFY(view && !view->isVisible());
    tabs->setCurrentIndex(2);
    QVERIFY(view->isVisible());
    QVERIFY(!window.grid()->isVisible());
    QVERIFY(answered(*view));
    QCOMPARE(view->report().days.size(), 30);
    tabs->setCurrentIndex(0);
    QVERIFY(!view->isVisible());
    QVERIFY(window.grid()->isVisible());
}

QTEST_MAIN(TestReportView)
#include "tst_reportview.moc"
