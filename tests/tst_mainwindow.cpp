#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "AccessibilityCheck.h"
#include "SimFixture.h"
#include "StoreFixture.h"
#include "WindowFixture.h"
#include "console/AboutDialog.h"
#include "console/AccessPasswordDialog.h"
#include "console/ConnectionEditor.h"
#include "console/DatasetFilter.h"
#include "console/DatasetModel.h"
#include "console/ElidedLabel.h"
#include "console/GridView.h"
#include "console/JobsEditor.h"
#include "console/LanguageFile.h"
#include "console/LedgerColumn.h"
#include "console/ListEdits.h"
#include "console/ListLoader.h"
#include "console/ListReader.h"
#include "console/MainWindow.h"
#include "console/MessageBox.h"
#include "console/MessagePane.h"
#include "console/PasswordPrompt.h"
#include "console/Ribbon.h"
#include "console/RibbonGroup.h"
#include "console/StatusAlerts.h"
#include "console/StatusFigures.h"
#include "core/Errors.h"
#include "core/StopRequest.h"
#include "engine/Engine.h"
#include "engine/EngineThread.h"
#include "engine/Texts.h"
#include "settings/Settings.h"
#include "store/DeliveryLedger.h"
#include "store/DispatcherLock.h"

// The operator window on a real SQLite file and the provider simulator.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void showStep_data();
    void showStep();
    void listPerTabAndF5();
    void tabGuardWhileSending();
    void listsReadAPageAtATime_data();
    void listsReadAPageAtATime();
    void newRowInAPartlyReadList();
    void millionSentRows();
    void readsRunOffTheWindowThread();
    void todaysSendsCountedFromLog();
    void newRowIsPending();
    void refusalGoesToThePane();
    void repeatedErrorsFold();
    void stopWhileProviderHangs();
    void hangingCallShowsItsRowAndWait();
    void unreachableProviderSaysWhy();
    void failedMarkIsInTheLedgerFirst();
    void waitingRowsShowWhy();
    void partsPerRowInBothTabs();
    void nonMobileNumberFlaggedInBothTabs();
    void replacedDatabaseIsPickedUp();
    void editedCellReachesDatabase_data();
    void editedCellReachesDatabase();
    void saveWithNothingPendingDoesNothing();
    void filterRow();
    void closeConfirmation_data();
    void closeConfirmation();
    void connectionEditorWrites_data();
    void connectionEditorWrites();
    void connectionTrial_data();
    void connectionTrial();
    void tickThroughTheWindowsTimer();
    void everyControlHasAName();
    void dialogsHaveNamesAndTitles();
    void startThroughAccessibility();
    void columnsFitTheirTexts();
    void columnLayoutKeptPerTab();
    void filterRowKeepsPlaceAndText();
    void statusBarElides();
    void statusBarFitsTheWindow_data();
    void statusBarFitsTheWindow();
    void idColumnShowsWholeIds();
    void rowWithoutPhoneIsRefused();
    void unsavedEditBeforeReading_data();
    void unsavedEditBeforeReading();
    void fitsTheScreenAtLargeText();
    void englishStaysEnglish();
    void aboutShowsWhereThingsAre();
    void boxTitles_data();
    void boxTitles();
};

namespace {
// The window with working credentials and the provider simulator on the wire.
struct Window : WindowFixture {
    explicit Window(bool credentials = true, const QString& autoStart = "0",
                    const QString& interval = "30")
        : WindowFixture({{"SMS", "SMS Username", credentials ? "otel" : ""},
                         {"SMS", "SMS Password", credentials ? "gizli" : ""},
                         {"SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj"},
                         {"Acilis", "Tarama Otomatik Aktif", autoStart},
                         {"Tarama", "Veritabanı Kontral Aralığı (Sn)", interval}}) {
        for (const QString& key : serviceAddressKeys())
            set("Servis Adresleri", key + " Adres", sim.url(SimFixture::path(key).toLatin1()));
    }
    ~Window() { stopEngine(); }  // the engine's call ends before the simulator goes

    SimFixture sim;
};
}  // namespace

void TestMainWindow::init() {
    clearProcessStopRequest();  // a window closed by the last test asked its engine to stop
    MessageBox::reset();
    MessageBox::setAutoAnswer(MessageBox::Ok);
}

void TestMainWindow::showStep_data() {
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("autoStart");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QStringList>("errors");
    const QString refused = Texts::kCredentialsMissing.turkishText();
    QTest::newRow("credentials, auto-start")
        << true << "1" << true << Texts::kCaptionStop.turkishText() << Texts::kRunning.turkishText()
        << QStringList{};
    QTest::newRow("credentials, no auto-start")
        << true << "0" << false << Texts::kCaptionStart.turkishText()
        << Texts::kStopped.turkishText() << QStringList{};
    // Refused: the button shows pressed, nothing runs, one line in the message
    // pane and no box (nobody asked), the window stays.
    QTest::newRow("empty credentials, auto-start")
        << false << "1" << true << Texts::kCaptionStart.turkishText()
        << Texts::kStopped.turkishText() << QStringList{refused};
}

void TestMainWindow::showStep() {
    QFETCH(bool, credentials);
    QFETCH(QString, autoStart);
    QFETCH(bool, pressed);
    QFETCH(QString, caption);
    QFETCH(QString, progress);
    QFETCH(QStringList, errors);
    Window f(credentials, autoStart, "7");
    MainWindow& w = f.show();
    QCOMPARE(w.windowTitle(), "Telvora");
    QCOMPARE(f.command("btnTarama")->isChecked(), pressed);
    QCOMPARE(f.command("btnTarama")->text(), caption);
    QCOMPARE(w.progressText(), progress);
    QVERIFY(!w.progressRunning());  // the bar moves only while a cycle runs
    QVERIFY(shownErrors().isEmpty());
    QCOMPARE(f.paneLines(MessageLog::Level::Error), errors);
    QCOMPARE(w.findChild<QWidget*>("LBLSure")->property("text").toString(), "Süre : 7 sn.");
    QCOMPARE(f.command("btnStdAktif")->isChecked(), autoStart == "1");
    QCOMPARE(f.state().ticking, credentials && autoStart == "1");
    QVERIFY(w.isVisible());
}

void TestMainWindow::listPerTabAndF5() {
    Window f;
    f.addRows(2, 1);
    MainWindow& w = f.show();
    QCOMPARE(w.listModel()->rowCount(), 2);  // opened once the engine has set the database up
    f.store.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('5558', 0)");
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F5);
    f.idle();
    QCOMPARE(w.listModel()->rowCount(), 3);
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    QCOMPARE(w.statusText(), "Arşiv Açılıyor ...");
    QCOMPARE(w.listModel()->rowCount(), 1);
    f.store.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('5559', 1)");
    QTest::keyClick(&w, Qt::Key_F5);
    f.idle();
    QCOMPARE(w.listModel()->rowCount(), 2);  // the sent rows again, not the pending ones
    w.tabDurum()->setCurrentIndex(0);
    f.idle();
    QCOMPARE(w.statusText(), "Yeni Eklenen SMS Listesi Açıldı ...");
    QCOMPARE(w.listModel()->rowCount(), 3);
}

void TestMainWindow::tabGuardWhileSending() {
    Window f(true, "1");
    f.addRows(1, 1);
    MainWindow& w = f.show();
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    QCOMPARE(w.tabDurum()->currentIndex(), 0);
    QCOMPARE(w.statusText(), Texts::kStopFirst.turkishText());
    QCOMPARE(f.fdm->listPage(), DataModule::ListPage::Pending);
}

void TestMainWindow::listsReadAPageAtATime_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("sent, newest first") << 1;
    QTest::newRow("pending, oldest first") << 0;
}

// A list opens at its first rows and reads more as the grid scrolls; a filter
// searches the whole list, not only the rows read so far.
void TestMainWindow::listsReadAPageAtATime() {
    QFETCH(int, tab);
    const bool sent = tab == 1;
    Window f;
    const int many = 2 * ListLoader::kPageRows + 7;
    f.addMany(many, many);  // sent: TEL 7000001 on; pending after them
    MainWindow& w = f.show();
    w.tabDurum()->setCurrentIndex(tab);
    f.idle();
    DatasetModel* model = w.listModel();
    QCOMPARE(model->rowCount(), ListLoader::kPageRows);
    QCOMPARE(w.listLoader()->pendingTotal(), many);  // counted, not read
    const auto tel = [&](int row) { return f.cell(row, "TEL").data().toString(); };
    // The number of the n-th row in the list's order.
    const auto nth = [&](int n) {
        return QString::number(sent ? 7000000 + many - n : 7000000 + many + 1 + n);
    };
    QCOMPARE(tel(0), nth(0));
    QCOMPARE(tel(ListLoader::kPageRows - 1), nth(ListLoader::kPageRows - 1));
    for (int rows : {2 * ListLoader::kPageRows, many}) {
        w.grid()->scrollToBottom();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), rows, 10000);
        f.idle();
    }
    QCOMPARE(tel(many - 1), nth(many - 1));
    QVERIFY(!model->canFetchMore({}));
    QApplication::processEvents();
    QCOMPARE(model->rowCount(), many);  // nothing read twice

    // From the first page again, a filter finds the list's last row.
    f.command("LBTemizle")->trigger();
    f.idle();
    QCOMPARE(model->rowCount(), ListLoader::kPageRows);
    f.command("btnfilitre")->trigger();
    w.grid()->filterEdit(f.fdm->messages.fieldIndex("TEL"))->setText(nth(many - 1));
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 10000);
    QCOMPARE(tel(0), nth(many - 1));
    QCOMPARE(f.fdm->messages.asString("MESAJ"),
             sent ? "Mesaj 1" : QString("Mesaj %1").arg(2 * many));
    QCOMPARE(w.listLoader()->pendingTotal(), many);  // the figure counts the unfiltered list
    // The filter is the list's: it stays across a reload and goes with the filter row.
    f.command("LBTemizle")->trigger();
    f.idle();
    QCOMPARE(model->rowCount(), 1);
    f.command("btnfilitre")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), ListLoader::kPageRows, 10000);
}

// A row added while the pending list is read only in part shows once, however
// far the list is read after it.
void TestMainWindow::newRowInAPartlyReadList() {
    Window f;
    const int pending = ListLoader::kPageRows + 3;
    f.addMany(0, pending);
    MainWindow& w = f.show();
    DatasetModel* model = w.listModel();
    QCOMPARE(model->rowCount(), ListLoader::kPageRows);
    f.command("sbYeni")->trigger();
    QCOMPARE(f.fdm->messages.state(), Dataset::State::Insert);
    f.fdm->messages.setValue("TEL", "5551234");
    f.command("SBKaydet")->trigger();
    QCOMPARE(f.count("DURUM=0 AND TEL='5551234'"), 1);
    w.grid()->scrollToTop();  // the new row's cell was in sight: scrolled away and back
    w.grid()->scrollToBottom();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), pending + 1, 10000);
    f.idle();
    QVERIFY(!model->canFetchMore({}));
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << f.cell(row, "TEL").data().toString();
    QCOMPARE(numbers.count("5551234"), 1);
    QCOMPARE(numbers.last(), QString::number(7000000 + pending));
}

// The sent tab over a million rows: pages as the grid scrolls, a filter pages
// through the whole table to its end, another finds the oldest row, and no
// read runs on the window's thread.
void TestMainWindow::millionSentRows() {
    Window f;
    const int sent = 1000000;
    f.addMany(sent);  // one statement: TEL 7000001 to 8000000, the newest last
    const WindowThreadReads onWindowThread;
    MainWindow& w = f.show();
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    DatasetModel* model = w.listModel();
    const auto tel = [&](int row) { return f.cell(row, "TEL").data().toString(); };
    const auto scrollToTheEnd = [&](int pages) {
        for (int page = 0; page < pages && model->canFetchMore({}); ++page) {
            const int before = model->rowCount();
            w.grid()->scrollToBottom();
            QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > before, 10000);
            f.idle();
        }
    };
    const int pages = 4;
    scrollToTheEnd(pages - 1);
    QCOMPARE(model->rowCount(), pages * ListLoader::kPageRows);
    QCOMPARE(tel(0), QString::number(7000000 + sent));
    QCOMPARE(tel(model->rowCount() - 1), QString::number(7000000 + sent - model->rowCount() + 1));
    QVERIFY(model->canFetchMore({}));

    // "999" is in 3,700 numbers from the oldest rows to the newest: read to the end.
    f.command("btnfilitre")->trigger();
    QLineEdit* filter = w.grid()->filterEdit(f.fdm->messages.fieldIndex("TEL"));
    filter->setText("999");
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), ListLoader::kPageRows, 10000);
    f.idle();
    scrollToTheEnd(100);
    QVERIFY(!model->canFetchMore({}));
    QCOMPARE(model->rowCount(), 3700);
    QCOMPARE(tel(0), "7999999");
    QCOMPARE(tel(model->rowCount() - 1), "7000999");

    filter->setText("7000001");
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 10000);
    f.idle();
    QCOMPARE(tel(0), "7000001");
    QCOMPARE(f.fdm->messages.asString("MESAJ"), "Mesaj 1");
    QVERIFY(!model->canFetchMore({}));
    QVERIFY2(onWindowThread.statements().isEmpty(),
             qPrintable(onWindowThread.statements().join(u'\n')));
}

// Every read runs on the reader thread, none on the window's: while the
// database holds a read, the window's event loop runs, the list shown stays,
// and the grid says it is reading; a read overtaken by a newer one leaves no
// trace. "Yeni" on a list never read and a new row's read-back alike.
void TestMainWindow::readsRunOffTheWindowThread() {
    Window f;
    f.addRows(2, 3);
    WindowFixture g;  // a second window, its list never read (set up before reads are watched)
    g.addRows(2);
    g.store.exec("ALTER TABLE SMS ADD COLUMN EKLENDI TEXT DEFAULT 'otomatik'");
    const WindowThreadReads onWindowThread;
    QMutex mutex;
    QSet<QThread*> readers;
    QSemaphore hold, entered;
    bool holding = false;
    ListReader::setReadHook([&] {
        bool wait = false;
        {
            QMutexLocker lock(&mutex);
            readers.insert(QThread::currentThread());
            wait = holding;
        }
        if (!wait) return;
        entered.release();
        hold.acquire();
    });
    const auto unhook = qScopeGuard([] { ListReader::setReadHook({}); });
    MainWindow& w = f.show();
    QCOMPARE(w.listModel()->rowCount(), 2);
    {
        QMutexLocker lock(&mutex);
        QVERIFY(!readers.isEmpty());
        QVERIFY(!readers.contains(QThread::currentThread()));
        holding = true;
    }
    f.command("LBTemizle")->trigger();
    QVERIFY(entered.tryAcquire(1, 10000));  // the read waits for the database
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QTRY_VERIFY(ticks >= 5);  // the window's loop runs meanwhile
    QVERIFY(w.grid()->isReading());
    QCOMPARE(w.listModel()->rowCount(), 2);  // the rows shown stay usable
    w.grid()->setCurrentIndex(f.cell(1, "TEL"));
    QCOMPARE(f.fdm->messages.recNo(), 1);
    // The sent tab's read overtakes the held one, whose result is dropped.
    {
        QMutexLocker lock(&mutex);
        holding = false;
    }
    w.tabDurum()->setCurrentIndex(1);
    hold.release();
    f.idle();
    QVERIFY(!w.grid()->isReading());
    QCOMPARE(w.listModel()->rowCount(), 3);
    QCOMPARE(f.fdm->listPage(), DataModule::ListPage::Sent);
    QApplication::processEvents();
    QCOMPARE(w.listModel()->rowCount(), 3);
    QVERIFY2(onWindowThread.statements().isEmpty(),
             qPrintable(onWindowThread.statements().join(u'\n')));

    // "Yeni" on a list never read reads it there too, the window usable
    // meanwhile; a saved row's defaults are read back there.
    f.window.reset();  // its reads are not waited for below
    g.open().show();
    QVERIFY(!g.fdm->messages.isOpen());
    {
        QMutexLocker lock(&mutex);
        holding = true;
    }
    g.command("sbYeni")->trigger();
    QVERIFY(entered.tryAcquire(1, 10000));
    ticks = 0;
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(g.window->grid()->isReading());
    QVERIFY(!g.fdm->messages.isOpen());
    {
        QMutexLocker lock(&mutex);
        holding = false;
    }
    hold.release();
    g.idle();
    Dataset& list = g.fdm->messages;
    QCOMPARE(list.state(), Dataset::State::Insert);
    QCOMPARE(g.window->listModel()->rowCount(), 3);
    QCOMPARE(list.recNo(), 2);
    list.setValue("TEL", "5551234");
    {
        QMutexLocker lock(&mutex);
        holding = true;
    }
    g.command("SBKaydet")->trigger();
    QCOMPARE(g.count("DURUM=0 AND TEL='5551234'"), 1);
    QVERIFY(entered.tryAcquire(1, 10000));  // the row is read back on the reader thread
    QCOMPARE(list.state(), Dataset::State::Browse);
    QCOMPARE(g.cell(2, "ID").data().toInt(), 3);  // the key at once, the rest once read
    QCOMPARE(g.cell(2, "EKLENDI").data().toString(), "");
    {
        QMutexLocker lock(&mutex);
        holding = false;
    }
    hold.release();
    g.idle();
    QCOMPARE(g.cell(2, "EKLENDI").data().toString(), "otomatik");
    QCOMPARE(g.cell(2, "TEL").data().toString(), "5551234");
    QVERIFY2(onWindowThread.statements().isEmpty(),
             qPrintable(onWindowThread.statements().join(u'\n')));
    {
        QMutexLocker lock(&mutex);
        QVERIFY(!readers.contains(QThread::currentThread()));
    }
}

// "Bugün" counts today's LOG rows, so a restart shows what was sent before it.
void TestMainWindow::todaysSendsCountedFromLog() {
    Window f(true, "1");
    f.addRows(2);
    f.show();
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 2, 10000);
    // A row sent yesterday and one logged by another program do not count.
    f.store.exec(QStringLiteral("INSERT INTO LOG (TARIH, ISLEM, KAYITNO) VALUES ('%1', "
                                "'SMSGONDER', '1'), ('%2', 'BASKA', '2')")
                     .arg(QDate::currentDate().addDays(-1).toString("MM.dd.yyyy"),
                          QDate::currentDate().toString("MM.dd.yyyy")));
    const QString today = QStringLiteral("Bugün: 2 (2 parça)");
    QTRY_VERIFY(f.window->figuresText().contains(today));
    f.restartEngine();
    f.idle();
    QVERIFY2(f.window->figuresText().contains(today), qPrintable(f.window->figuresText()));
}

// "Yeni" stops sending and the new row is pending, so it goes out once
// sending runs again.
void TestMainWindow::newRowIsPending() {
    Window f(true, "1");
    f.show();
    QVERIFY(f.state().sendingOn);
    f.command("sbYeni")->trigger();
    QCOMPARE(f.fdm->messages.state(), Dataset::State::Insert);
    QTRY_VERIFY(!f.state().sendingOn);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStart.turkishText());
    // Stopped for the new row, and it says so until sending starts again.
    QTRY_COMPARE(f.window->progressText(), ListEditTexts::kStoppedForNew.turkishText());
    QCOMPARE(f.window->statusText(), ListEditTexts::kStoppedForNewStatus.turkishText());
    // What is typed first is the number.
    GridView* grid = f.window->grid();
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->filter()->mapToSource(grid->currentIndex()).column(),
             f.fdm->messages.fieldIndex("TEL"));
    QTest::keyClick(grid, '5');
    auto* phone = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(phone);
    QTest::keyClicks(phone, "551234");
    grid->commitEditor();
    QCOMPARE(f.fdm->messages.asString("TEL"), "5551234");
    QCOMPARE(f.fdm->messages.asString("MESAJ"), "");
    // Typing the text shows what is left of its part and its parts.
    const int row = f.fdm->messages.recNo();
    grid->edit(grid->model()->index(row, f.fdm->messages.fieldIndex("MESAJ")));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, "Yeni mesaj");
    QCOMPARE(f.window->statusText(), "Kalan: 150 | 1 parça (GSM 7-bit)");
    editor->insert("ş");
    QCOMPARE(f.window->statusText(), "Kalan: 59 | 1 parça (UCS-2)");
    // The list's own columns and the message pane follow the language too.
    const auto titles = [](const QAbstractItemModel& m) {
        QStringList t;
        for (int c = 0; c < m.columnCount(); ++c) t << m.headerData(c, Qt::Horizontal).toString();
        return t;
    };
    MessageLog& log = f.window->messagePane()->log();
    QVERIFY(titles(*grid->model()).contains("Parça") && titles(*grid->model()).contains("Bekleme"));
    QCOMPARE(titles(log), QStringList({"Zaman", "Düzey", "Sayı", "Mesaj"}));
    ApplyLanguage("English", f.window.get(), *f.fdm, TELVORA_SOURCE_DIR "/Lang");
    editor->insert("ş");
    QCOMPARE(f.window->statusText(), "Left: 58 | parts: 1 (UCS-2)");
    QVERIFY(titles(*grid->model()).contains("Parts") && titles(*grid->model()).contains("Waiting"));
    // The list's own fields are captioned too, and no caption is cut.
    QVERIFY(titles(*grid->model()).contains("Message") && titles(*grid->model()).contains("Phone"));
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        QVERIFY(grid->horizontalHeader()->sectionSize(c) >= grid->captionWidth(c));
    QCOMPARE(f.window->progressText(), "Sending stopped for the new row");
    QCOMPARE(titles(log), QStringList({"Time", "Level", "Count", "Message"}));
    if (log.rowCount() > 0)
        QVERIFY(QStringList({"Error", "Warning", "Information"})
                    .contains(log.index(0, MessageLog::LevelColumn).data().toString()));
    ApplyLanguage(QString(), f.window.get(), *f.fdm);
    QCOMPARE(titles(log), QStringList({"Zaman", "Düzey", "Sayı", "Mesaj"}));
    grid->commitEditor();
    f.fdm->messages.setValue("MESAJ", "Yeni mesaj");
    f.command("SBKaydet")->trigger();
    QCOMPARE(f.count("DURUM=0 AND TEL='5551234'"), 1);
    f.command("btnTarama")->trigger();
    QTRY_COMPARE(f.window->progressText(), Texts::kRunning.turkishText());
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1 AND TEL='5551234'"), 1, 10000);
    QVERIFY(shownErrors().isEmpty());
}

// Nobody answers a box during a tick: the refusal is a line in the pane and
// the rows behind it go out in the same cycle.
void TestMainWindow::refusalGoesToThePane() {
    Window f(true, "1");
    f.addRows(5);
    f.sim.sim.script(ProviderSim::kTTMesaj, {SimAnswer::fault(false, "Numara hatalı")});
    f.show();
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 4, 10000);
    QVERIFY(shownErrors().isEmpty());
    QStringList refusals;
    for (const QString& line : f.paneLines(MessageLog::Level::Warning))
        if (line.contains("Numara hatalı")) refusals << line;
    QCOMPARE(refusals.size(), 1);
    QVERIFY(f.window->figuresText().contains("Numara hatalı"));
}

void TestMainWindow::repeatedErrorsFold() {
    Window f(true, "1");
    // A job that fails alike at every tick.
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, AKTIF) VALUES ('Bozuk', "
        "'INSERT INTO YOK_TABLO SELECT 1', 1)");
    f.show();
    f.engine->runTick();
    f.engine->runTick();
    const MessageLog& log = f.window->messagePane()->log();
    QTRY_VERIFY_WITH_TIMEOUT(log.size() > 0 && log.line(0).count == 2, 10000);
    QCOMPARE(log.line(0).level, MessageLog::Level::Error);
    QVERIFY(log.line(0).text.contains(u"Bozuk"));
    QVERIFY(!f.window->messagePane()->isVisible());
    QVERIFY(f.window->unseenErrorsText().contains("yeni hata"));
    f.command("btnMesajlar")->trigger();
    QVERIFY(f.window->messagePane()->isVisible());
    QVERIFY(f.window->unseenErrorsText().isEmpty());
}

// The window's thread handles the stop click while the engine's call waits.
void TestMainWindow::stopWhileProviderHangs() {
    Window f(true, "1");
    f.addRows(2);
    f.sim.sim.always(ProviderSim::kTTMesaj, SimAnswer::delayed(20000));
    f.show();
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(int(f.sim.sim.requests(ProviderSim::kTTMesaj).size()), 1, 10000);
    f.command("btnTarama")->trigger();  // the operator's stop, while the call waits
    // Handled before the provider answered: the window's thread was free.
    QCOMPARE(f.sim.sim.answered(ProviderSim::kTTMesaj), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!f.state().sendingOn, 10000);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStart.turkishText());
    QCOMPARE(int(f.sim.sim.requests(ProviderSim::kTTMesaj).size()), 1);  // no further row
    QCOMPARE(f.count("DURUM=1"), 0);
    // The first row's outcome is unknown: after a restart the second row goes, the first waits.
    QCOMPARE(f.ledgerState("1"), QStringLiteral("unknown"));
    f.sim.sim.clearScripts();
    f.restartEngine();  // auto-start: sending is on again
    QVERIFY(f.state().sendingOn);
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 1, 10000);
    QCOMPARE(f.sim.sim.requestsFor(">5550<"), 1);
    QCOMPARE(f.sim.sim.requestsFor(">5551<"), 1);
}

// A call that hangs is not silent: its row's "Bekleme" cell and the status
// say which row waits and for how long, every second.
void TestMainWindow::hangingCallShowsItsRowAndWait() {
    Window f(true, "1");
    f.addRows(2);
    f.sim.sim.always(ProviderSim::kTTMesaj, SimAnswer::delayed(20000));
    MainWindow& w = f.show();
    const int column = w.listModel()->columnCount() - 1;  // "Bekleme"
    const auto cell = [&](int role) {
        return w.listModel()->index(0, column).data(role).toString();
    };
    f.engine->runTick();
    // The seconds counted so far, as the cell shows them; -1 while it shows none.
    const auto waited = [&] {
        static const QRegularExpression shown(QStringLiteral("^Gönderiliyor: (\\d+) sn$"));
        const QRegularExpressionMatch m = shown.match(cell(Qt::DisplayRole));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waited() >= 2, 10000);
    QVERIFY2(w.statusText().startsWith("Kayıt 1 gönderiliyor, yanıt "), qPrintable(w.statusText()));
    QVERIFY(cell(Qt::ToolTipRole).startsWith("Kayıt 1 gönderiliyor"));
    QCOMPARE(w.listModel()->index(1, column).data().toString(), QString());
    f.command("btnTarama")->trigger();  // the call ends after its grace
    QTRY_VERIFY_WITH_TIMEOUT(!cell(Qt::DisplayRole).startsWith("Gönderiliyor:"), 10000);
    QTRY_VERIFY(!w.statusText().startsWith("Kayıt 1 gönderiliyor"));
}

// An unreachable provider is said in the operator's words, with the reason,
// in the pane and the status; the pane's lines and the status also reach the
// program's output with the headless run's time stamps.
void TestMainWindow::unreachableProviderSaysWhy() {
    Window f(true, "1");
    f.addRows(2);
    MainWindow& w = f.show();
    gatewayRegistry().setAddressOverride("TTMesaj", "http://127.0.0.1:1/service1.asmx", {});
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    w.setLogStreams(out, err);
    f.engine->runTick();
    const QString reason =
        QStringLiteral("sunucuya bağlanılamadı: ağ bağlantısı yok ya da sunucu kapalı");
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText().contains("ulaşılamıyor"), 10000);
    QVERIFY2(w.statusText().contains(" SMS sağlayıcısına ulaşılamıyor (" + reason + "); Toplam 0"),
             qPrintable(w.statusText()));
    const QStringList warnings = f.paneLines(MessageLog::Level::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].startsWith("SMS sağlayıcısına ulaşılamıyor (" + reason + ")"),
             qPrintable(warnings[0]));
    QVERIFY(warnings[0].contains("Couldn't connect to server"));  // the detail stays for IT
    QCOMPARE(f.count("DURUM=0"), 2);
    const auto written = [](std::FILE* file) {
        std::rewind(file);
        QByteArray bytes(1 << 16, '\0');
        bytes.truncate(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), file)));
        return QString::fromUtf8(bytes);
    };
    const QRegularExpression stamped(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d SMS sağlayıcısına ulaşılamıyor"),
        QRegularExpression::MultilineOption);
    QVERIFY2(stamped.match(written(err)).hasMatch(), qPrintable(written(err)));
    QVERIFY2(
        written(out).contains("SMS sağlayıcısına ulaşılamıyor (" + reason + "); Toplam 0 Adet"),
        qPrintable(written(out)));
    w.setLogStreams(stdout, stderr);
    std::fclose(out);
    std::fclose(err);
}

// What the ledger must know of a row is committed before the pane tells anyone.
void TestMainWindow::failedMarkIsInTheLedgerFirst() {
    Window f(true, "1");
    f.addRows(1);
    f.store.exec(
        "CREATE TRIGGER dolu BEFORE UPDATE OF DURUM ON SMS BEGIN "
        "SELECT RAISE(FAIL, 'disk dolu'); END");
    f.show();
    QStringList seen;  // the ledger's state of row 1 when the pane tells of the failed mark
    QObject::connect(f.window->messagePane(), &MessagePane::newLine, f.window.get(),
                     [&](MessageLog::Level, const QString& text) {
                         if (text.contains("disk dolu")) seen << f.ledgerState("1");
                     });
    f.engine->runTick();
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 10000);
    QCOMPARE(f.sim.sim.requestsFor(">5550<"), 1);
    QCOMPARE(seen.first(), QStringLiteral("sent-not-marked"));
    QCOMPARE(f.count("DURUM=0"), 1);
}

// The grid says why each pending row waits; a held row goes out again once
// the operator sends it, while a refused row keeps its delay.
void TestMainWindow::waitingRowsShowWhy() {
    Window f(true, "1");
    f.addRows(3);
    DeliveryLedger ledger(f.fdm->db);
    ledger.ensureTable();
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [row, state] :
         {std::pair{0, DeliveryEntry::State::Refused}, std::pair{1, DeliveryEntry::State::Held}}) {
        DeliveryEntry e;
        e.table = tableIdentity("SMS");
        e.key = QString::number(row + 1);
        e.hash = DeliveryLedger::hashOf(QStringLiteral("555%1").arg(row),
                                        QStringLiteral("Mesaj %1").arg(row));
        e.state = state;
        e.attempts = e.refusals = 10;
        e.lastError = QStringLiteral("Numara hatalı");
        e.lastAttempt = now;
        e.nextTry = now.addSecs(3600);
        ledger.write(e);
    }
    MainWindow& w = f.show();
    const int column = w.listModel()->columnCount() - 1;
    QCOMPARE(w.listModel()->headerData(column, Qt::Horizontal).toString(), "Bekleme");
    const QHeaderView* header = w.grid()->horizontalHeader();
    // Seen without scrolling: before the message text.
    QCOMPARE(header->visualIndex(column) + 1,
             header->visualIndex(f.fdm->messages.fieldIndex("MESAJ")));
    const auto cell = [&](int row, int role) {
        return w.listModel()->index(row, column).data(role).toString();
    };
    QCOMPARE(cell(0, Qt::DisplayRole), "Red ×10 → " + now.addSecs(3600).toString("HH:mm"));
    QVERIFY(cell(0, Qt::ToolTipRole).contains("Son hata: Numara hatalı"));
    QCOMPARE(cell(1, Qt::DisplayRole), "Bekletiliyor ×10");
    QCOMPARE(cell(2, Qt::DisplayRole), QString());
    ApplyLanguage("English", &w, *f.fdm, TELVORA_SOURCE_DIR "/Lang");
    QCOMPARE(cell(0, Qt::DisplayRole), "Refused ×10 → " + now.addSecs(3600).toString("HH:mm"));
    QVERIFY(cell(0, Qt::ToolTipRole).startsWith("refused, waiting\nAttempts: 10\n"));
    QVERIFY(cell(1, Qt::ToolTipRole)
                .endsWith("Last error: Numara hatalı\n\"Send Again\" sends it once more."));
    ApplyLanguage(QString(), &w, *f.fdm);
    QVERIFY(w.figuresText().contains("Bekletilen: 1"));
    QVERIFY(f.command("btnYenidenGonder")->isEnabled());

    MessageBox::setAutoAnswer(MessageBox::No);  // nothing held among the selection: asked first
    w.grid()->selectRow(2);
    f.command("btnYenidenGonder")->trigger();
    QCOMPARE(f.ledgerState("2"), QStringLiteral("held"));
    w.grid()->selectRow(1);
    f.command("btnYenidenGonder")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(f.ledgerState("2"), QString(), 10000);
    QTRY_COMPARE(w.statusText(), Texts::kReleased.turkishText().arg(1));
    QTRY_VERIFY(!f.command("btnYenidenGonder")->isEnabled());
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 2, 10000);
    QCOMPARE(f.sim.sim.requestsFor(">5550<"), 0);  // refused: waits its hour
    QCOMPARE(f.sim.sim.requestsFor(">5551<"), 1);
    QTRY_VERIFY(!w.figuresText().contains("Bekletilen"));
}

void TestMainWindow::partsPerRowInBothTabs() {
    Window f;
    for (int status : {0, 1})
        f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES "
                                    "('1', '%1', %3), ('2', '%2', %3), ('3', 'Hoş geldiniz', %3)")
                         .arg(QString(160, u'a'), QString(161, u'a'))
                         .arg(status));
    MainWindow& w = f.show();
    int column = -1;
    for (int c = 0; c < w.listModel()->columnCount(); ++c)
        if (w.listModel()->headerData(c, Qt::Horizontal).toString() == "Parça") column = c;
    QVERIFY(column >= 0);
    for (int tab : {0, 1}) {
        w.tabDurum()->setCurrentIndex(tab);
        f.idle();
        // The sent rows come newest first.
        const auto cell = [&](int row, int role) {
            return w.listModel()->index(tab == 0 ? row : 2 - row, column).data(role).toString();
        };
        QCOMPARE(QStringList({cell(0, Qt::DisplayRole), cell(1, Qt::DisplayRole),
                              cell(2, Qt::DisplayRole)}),
                 QStringList({"1", "2", "1"}));
        QVERIFY(cell(2, Qt::ToolTipRole).startsWith("UCS-2"));
        QVERIFY(cell(0, Qt::ToolTipRole).startsWith("GSM 7-bit"));
    }
}

// The flag sits on the phone cell itself: no column to place or to save.
void TestMainWindow::nonMobileNumberFlaggedInBothTabs() {
    Window f;
    for (int status : {0, 1})
        f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES "
                                    "('02121234567', 'a', %1), ('05321234567', 'b', %1)")
                         .arg(status));
    MainWindow& w = f.show();
    for (int tab : {0, 1}) {
        w.tabDurum()->setCurrentIndex(tab);
        f.idle();
        // The sent rows come newest first.
        const QModelIndex landLine = f.cell(tab == 0 ? 0 : 1, "TEL"),
                          mobile = f.cell(tab == 0 ? 1 : 0, "TEL");
        QVERIFY(!landLine.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(landLine.data(Qt::ToolTipRole).toString(),
                 "02121234567 cep telefonu numarası olamaz: sabit hat numarası");
        QVERIFY(!mobile.data(Qt::DecorationRole).isValid());
        QCOMPARE(mobile.data(Qt::ToolTipRole).toString(), "05321234567");
    }
}

void TestMainWindow::replacedDatabaseIsPickedUp() {
    Window f(true, "1");
    f.show();
    const QString file = f.store.dbPath();
    QVERIFY(QFile::remove(file));
    QFile::remove(file + "-wal");
    QFile::remove(file + "-shm");
    f.engine->runTick();  // the engine finds its file gone and makes it anew
    QTRY_VERIFY_WITH_TIMEOUT(
        f.paneLines(MessageLog::Level::Warning).join("\n").contains("yeniden açıldı"), 10000);
    QTRY_VERIFY(QFile::exists(file));
    f.store.reopen();
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5557', 'Yeni dosya', 0)");
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 1, 10000);
    f.command("LBTemizle")->trigger();  // the window's list reads the new file too
    f.idle();
    QCOMPARE(f.window->listModel()->rowCount(), 0);
}

void TestMainWindow::editedCellReachesDatabase_data() {
    QTest::addColumn<bool>("byKaydet");
    QTest::newRow("Kaydet") << true;
    QTest::newRow("moving to another row") << false;
}

void TestMainWindow::editedCellReachesDatabase() {
    QFETCH(bool, byKaydet);
    Window f;
    f.addRows(2);
    MainWindow& w = f.show();
    f.command("LBTemizle")->trigger();
    f.idle();
    GridView* grid = w.grid();
    grid->setCurrentIndex(f.cell(0, "MESAJ"));
    QVERIFY(grid->model()->setData(f.cell(0, "MESAJ"), "Yeni metin"));
    QCOMPARE(f.count("MESAJ='Yeni metin'"), 0);
    if (byKaydet)
        f.command("SBKaydet")->trigger();
    else
        grid->setCurrentIndex(f.cell(1, "MESAJ"));
    QCOMPARE(f.count("MESAJ='Yeni metin'"), 1);
    QCOMPARE(f.fdm->messages.state(), Dataset::State::Browse);
}

void TestMainWindow::saveWithNothingPendingDoesNothing() {
    Window f;
    f.addRows(1);
    f.show();
    f.command("SBKaydet")->trigger();  // list not even open
    f.command("LBTemizle")->trigger();
    f.idle();
    f.command("SBKaydet")->trigger();
    QCOMPARE(f.fdm->messages.state(), Dataset::State::Browse);
    QCOMPARE(f.count("1=1"), 1);
    QVERIFY(shownErrors().isEmpty());
}

void TestMainWindow::filterRow() {
    Window f;
    f.addRows(3);
    MainWindow& w = f.show();
    f.command("LBTemizle")->trigger();
    f.idle();
    GridView* grid = w.grid();
    const int tel = f.fdm->messages.fieldIndex("TEL");
    QVERIFY(!grid->isFilterRowVisible());
    f.command("btnfilitre")->trigger();
    QVERIFY(grid->isFilterRowVisible());
    QVERIFY(grid->filterEdit(tel)->isVisible());
    grid->filterEdit(tel)->setText("5551");
    QTRY_COMPARE(grid->model()->rowCount(), 1);  // after a pause in typing
    f.command("btnfilitre")->trigger();
    QVERIFY(!grid->filterEdit(tel)->isVisible());
    QTRY_COMPARE(grid->model()->rowCount(), 3);
}

void TestMainWindow::closeConfirmation_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << int(MessageBox::Yes) << true;
    QTest::newRow("no") << int(MessageBox::No) << false;
    QTest::newRow("cancel") << int(MessageBox::Cancel) << false;
}

void TestMainWindow::closeConfirmation() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    Window f(true, "1");
    MainWindow& w = f.show();
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::Button(answer));
    f.command("LBKapat")->trigger();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Program kapatılacak ; Emin misiniz ?");
    QCOMPARE(shown[0].title, applicationTitle());
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(f.engine->isRunning(), !closes);
}

void TestMainWindow::connectionEditorWrites_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("stored");
    const QString before = "Provider=SQLite;Data Source=Telvora.db;";
    QTest::newRow("OK writes") << "/srv/otel.db" << true
                               << "Provider=SQLite;Data Source=/srv/otel.db;";
    QTest::newRow("OK with an empty box writes nothing") << "" << true << before;
    QTest::newRow("Cancel writes nothing") << "/srv/otel.db" << false << before;
}

void TestMainWindow::connectionEditorWrites() {
    QFETCH(QString, file);
    QFETCH(bool, accept);
    QFETCH(QString, stored);
    Window f;
    f.show();
    f.set("Guncelleme", "Tablolar Yaratıldı", "1");
    bool openedEmpty = false;
    MessageBox::setDialogHook([&](QDialog& d) {
        auto& editor = static_cast<ConnectionEditor&>(d);
        openedEmpty = editor.connectionString().isEmpty();
        editor.field("file")->setText(file);
        d.done(accept ? QDialog::Accepted : QDialog::Rejected);
        return d.result();
    });
    f.command("sbOtelBaglanti")->trigger();
    QVERIFY(openedEmpty);
    const QString ini = f.store.iniPath();
    QCOMPARE(readSetting(ini, "Veritabani", "ConnectionStr", "?"), stored);
    QCOMPARE(readSetting(ini, "Guncelleme", "Tablolar Yaratıldı", "?"),
             stored.contains("otel.db") ? "0" : "1");
    QVERIFY(f.fdm->db.isOpen());  // the open connection is left alone
}

void TestMainWindow::connectionTrial_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("fields");  // name, text, ...
    QTest::addColumn<QString>("result");
    QTest::newRow("good SQLite file") << int(ConnectionEditor::Sqlite)
                                      << QStringList{"file", "Telvora.db"} << "Bağlantı başarılı.";
    QTest::newRow("missing SQLite file")
        << int(ConnectionEditor::Sqlite) << QStringList{"file", "yok.db"}
        << "Bağlantı kurulamadı: Dosya bulunamadı";
    QTest::newRow("unknown provider")
        << int(ConnectionEditor::FreeText) << QStringList{"text", "Provider=Foo;Data Source=x"}
        << "Bağlantı kurulamadı";
    QTest::newRow("SQL Server nobody listens on")
        << int(ConnectionEditor::SqlServer)
        << QStringList{"server", "127.0.0.1", "port", "1",        "database",
                       "OTEL",   "user",      "sa",   "password", "Gizli;Sifre"}
        << "Bağlantı kurulamadı";
}

void TestMainWindow::connectionTrial() {
    QFETCH(int, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, result);
    Window f;
    ConnectionEditor editor(f.fdm->settings());
    editor.kindBox()->setCurrentIndex(kind);
    for (int i = 0; i + 1 < fields.size(); i += 2) editor.field(fields[i])->setText(fields[i + 1]);
    editor.tryConnection();
    QVERIFY2(editor.trialResult().startsWith(result), qPrintable(editor.trialResult()));
    // The password shows nowhere, not even inside the driver's error.
    const QString shown = editor.findChild<QLabel*>("preview")->text() + editor.trialResult();
    QVERIFY(!shown.contains("Gizli"));
}

void TestMainWindow::tickThroughTheWindowsTimer() {
    Window f(true, "1", "1");
    f.addRows(1);
    f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5559', '%1', 0)")
                     .arg(QString(161, u'a')));  // two parts
    MainWindow& w = f.show();
    // The window's list marks each row by key as the engine reports it.
    int marked = 0;
    QObject::connect(f.engine.get(), &EngineThread::rowMarked, &w, [&](const QString& key) {
        const int row = f.fdm->messages.findRow("ID", key);
        marked += row >= 0 && w.listModel()->isRowMarked(row);
    });
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 2, 15000);
    QTRY_COMPARE(marked, 2);
    QTRY_VERIFY(w.figuresText().contains("Son: "));
    QTRY_VERIFY(w.statusText().contains(Texts::totalSent(2)));
    QVERIFY2(
        w.figuresText().contains("Bekleyen: 0") && w.figuresText().contains("Bugün: 2 (3 parça)"),
        qPrintable(w.figuresText()));
    QCOMPARE(f.count("OPERATORSMSID IS NOT NULL"), 2);
    QVERIFY(shownErrors().isEmpty());
}

void TestMainWindow::everyControlHasAName() {
    Window f;
    f.addRows(2);
    MainWindow& w = f.show();
    f.command("LBTemizle")->trigger();
    f.idle();
    f.command("btnfilitre")->toggle();
    for (int page = 0; page < 3; ++page) {
        w.ribbon()->setCurrentIndex(page);
        QCOMPARE(w.ribbon()->currentIndex(), page);
        int seen = 0;
        const QStringList unnamed = AccessibilityCheck::unnamedControls(&w, &seen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QVERIFY2(seen >= 15, qPrintable(QString::number(seen)));  // the walk reached the commands
    }
    // The filter row's edits are in the tree a screen reader walks, each named for its column.
    const auto named = AccessibilityCheck::namedObjects(&w);
    const int tel = f.fdm->messages.fieldIndex("TEL");
    QVERIFY(named.contains(QPair<const QObject*, QString>(
        w.grid()->filterEdit(tel), "Süzgeç: " + f.fdm->messages.displayLabel("TEL"))));
    // The grid tells its columns by their captions.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.grid());
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Mesaj listesi"));
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnDescription(tel), f.fdm->messages.displayLabel("TEL"));
}

void TestMainWindow::dialogsHaveNamesAndTitles() {
    Window f;
    f.store.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Bir')");
    MainWindow& w = f.show();
    const QString ini = f.fdm->settings().iniPath;
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<PasswordPrompt>(&w));
    dialogs.push_back(std::make_unique<AccessPasswordDialog>(ini, &w));
    dialogs.push_back(std::make_unique<JobsEditor>(*f.fdm, &w));
    dialogs.push_back(std::make_unique<ConnectionEditor>(f.fdm->settings(), &w));
    dialogs.push_back(std::make_unique<AboutDialog>(f.fdm->settings(), QString(), &w));
    for (const auto& d : dialogs) {
        d->show();
        QVERIFY2(AccessibilityCheck::saysSomething(d->windowTitle()), qPrintable(d->objectName()));
        const QStringList unnamed = AccessibilityCheck::unnamedControls(d.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(d->objectName() + u'\n' + unnamed.join(u'\n')));
        d->hide();
    }
}

// Through the accessibility interface the toggle starts sending, as a click does.
void TestMainWindow::startThroughAccessibility() {
    Window f;
    MainWindow& w = f.show();
    auto* button = w.findChild<QToolButton*>("btnTaramaButton");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(iface->text(QAccessible::Name), Texts::kCaptionStart.turkishText());
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(f.state().sendingOn);
    QTRY_VERIFY(f.state().ticking);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStop.turkishText());
    QCOMPARE(w.progressText(), Texts::kRunning.turkishText());
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(!f.state().sendingOn);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStart.turkishText());
}

namespace {
const QString kLongText = QStringLiteral(
    "Sayın misafirimiz, yarın sabah 07:00 de lobide havalimanı transferiniz hazır olacaktır; "
    "oda anahtarlarınızı resepsiyona bırakmayı unutmayınız. İyi yolculuklar dileriz.");

int visibleWidth(QHeaderView* h) {
    int total = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c)) total += h->sectionSize(c);
    return total;
}
}  // namespace

void TestMainWindow::columnsFitTheirTexts() {
    Window f;
    f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES "
                                "('+90 532 111 22 33', '%1', 0), ('05321112234', 'Kısa', 0)")
                     .arg(kLongText));
    MainWindow& w = f.show();
    w.resize(1366, 768);
    QCoreApplication::processEvents();
    f.command("LBTemizle")->trigger();
    f.idle();
    GridView* grid = w.grid();
    QHeaderView* h = grid->horizontalHeader();
    const Dataset& sms = f.fdm->messages;
    for (int c = 0; c < h->count(); ++c)
        QVERIFY2(h->sectionSize(c) >= grid->captionWidth(c),
                 qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
    const int mesaj = sms.fieldIndex("MESAJ"), tel = sms.fieldIndex("TEL");
    const int id = sms.fieldIndex("ID"), durum = sms.fieldIndex("DURUM");
    QCOMPARE(grid->stretchColumn(), mesaj);
    // Keys and states as narrow as their captions allow; the message takes the rest.
    for (const int narrow : {id, durum})
        QVERIFY2(h->sectionSize(narrow) < grid->captionWidth(narrow) + 40,
                 qPrintable(sms.fieldNames()[narrow]));
    QVERIFY(h->sectionSize(mesaj) > h->sectionSize(tel));
    // The columns fill the width exactly, or the message keeps a third of the view (its
    // text is long) and the grid scrolls.
    if (visibleWidth(h) != grid->viewport()->width()) {
        QVERIFY(visibleWidth(h) > grid->viewport()->width());
        QCOMPARE(h->sectionSize(mesaj), grid->viewport()->width() / 3);
    }
    QVERIFY(grid->isPhoneColumn(tel));
    QVERIFY(!grid->isPhoneColumn(mesaj));
    // Long texts show whole as the cell's tool tip.
    const QModelIndex cell = grid->model()->index(0, mesaj);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), kLongText);
    QVERIFY(h->sectionSize(mesaj) >= 160);
    // A wider window widens the message column only.
    const int telWidth = h->sectionSize(tel), mesajWidth = h->sectionSize(mesaj);
    w.resize(1366 + 200, 768);
    QCoreApplication::processEvents();
    QCOMPARE(h->sectionSize(tel), telWidth);
    QVERIFY(h->sectionSize(mesaj) >= mesajWidth);
}

void TestMainWindow::columnLayoutKeptPerTab() {
    Window f;
    f.addRows(2, 1);
    const Dataset& sms = f.fdm->messages;
    int tel = -1, durum = -1;
    {
        MainWindow& w = f.show();
        f.command("LBTemizle")->trigger();
        f.idle();
        tel = sms.fieldIndex("TEL");
        durum = sms.fieldIndex("DURUM");
        QHeaderView* h = w.grid()->horizontalHeader();
        h->resizeSection(tel, 230);  // as a drag on the header does
        w.grid()->columnMenu()->actions()[durum]->setChecked(false);
        h->moveSection(h->visualIndex(tel), 0);
        h->resizeSection(durum, 3);  // hidden: nothing to cut
        f.command("LBTemizle")->trigger();
        f.idle();
        QCOMPARE(h->sectionSize(tel), 230);
        QVERIFY(h->isSectionHidden(durum));
        QCOMPARE(h->visualIndex(tel), 0);
        h->resizeSection(tel, 2);  // never narrower than its caption
        QCOMPARE(h->sectionSize(tel), w.grid()->captionWidth(tel));
        h->resizeSection(tel, 230);

        w.tabDurum()->setCurrentIndex(1);  // the sent list has its own layout
        f.idle();
        QVERIFY(!h->isSectionHidden(durum));
        QCOMPARE(h->visualIndex(tel), tel);
        w.tabDurum()->setCurrentIndex(0);
        f.idle();
        QVERIFY(h->isSectionHidden(durum));
        QCOMPARE(h->sectionSize(tel), 230);
    }
    f.window.reset();  // a restart
    MainWindow& w = f.show();
    f.command("LBTemizle")->trigger();
    f.idle();
    QHeaderView* h = w.grid()->horizontalHeader();
    QVERIFY(h->isSectionHidden(durum));
    QCOMPARE(h->sectionSize(tel), 230);
    QCOMPARE(h->visualIndex(tel), 0);
    QVERIFY(!peekSetting(f.store.iniPath(), "Pencere", "Gönderilecekler Sütunları").isEmpty());
}

void TestMainWindow::filterRowKeepsPlaceAndText() {
    Window f;
    f.addRows(3, 2);
    MainWindow& w = f.show();
    w.resize(1024, 768);
    QCoreApplication::processEvents();
    f.command("LBTemizle")->trigger();
    f.idle();
    f.command("btnfilitre")->toggle();
    GridView* grid = w.grid();
    const int tel = f.fdm->messages.fieldIndex("TEL");
    grid->filterEdit(tel)->setText("5551");
    QTRY_COMPARE(grid->model()->rowCount(), 1);  // after a pause in typing
    const auto inPlace = [&] {
        QLineEdit* edit = grid->filterEdit(tel);
        QHeaderView* h = grid->horizontalHeader();
        return edit->isVisible() && edit->text() == "5551" && edit->height() > 0 &&
               edit->x() == h->sectionViewportPosition(tel) && edit->width() == h->sectionSize(tel);
    };
    QVERIFY(inPlace());
    f.command("LBTemizle")->trigger();
    f.idle();
    QVERIFY(inPlace());
    QCOMPARE(grid->model()->rowCount(), 1);
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    QVERIFY(inPlace());
    QCOMPARE(grid->model()->rowCount(), 0);  // sent rows are 5553 and 5554
    w.tabDurum()->setCurrentIndex(0);
    f.idle();
    QVERIFY(inPlace());
    QCOMPARE(grid->model()->rowCount(), 1);
}

void TestMainWindow::statusBarElides() {
    Window f;
    MainWindow& w = f.show();
    w.resize(1024, 768);
    QCoreApplication::processEvents();
    const QString text = QStringLiteral("Hata: ") + kLongText + kLongText;
    w.setStatusText(text);
    auto* panel = w.findChild<ElidedLabel*>("StatusPanel0");
    QVERIFY(panel);
    QTRY_VERIFY(panel->shownText().endsWith(QStringLiteral("…")));
    QVERIFY(panel->geometry().right() <= w.statusBar()->width());
    QCOMPARE(w.statusText(), text);
    QVERIFY(w.statusBar()->minimumSizeHint().width() <= 1024);
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), panel->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(panel, &help);
    QCOMPARE(QToolTip::text(), text);
    QToolTip::hideText();
}

void TestMainWindow::statusBarFitsTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    for (const int width : {925, 1024})
        for (const char* language : {"", "English"})
            QTest::addRow("%d %s", width, *language ? language : "Turkish")
                << width << QString::fromLatin1(language);
}

// Held rows and unseen errors come first and whole; the figures shown are
// never cut (those left out are in the tool tip); at 1024 the next cycle is there.
void TestMainWindow::statusBarFitsTheWindow() {
    QFETCH(int, width);
    QFETCH(QString, language);
    Window f;
    MainWindow& w = f.show();
    ApplyLanguage(language, &w, *f.fdm, TELVORA_SOURCE_DIR "/Lang");
    const auto restore = qScopeGuard([&] { ApplyLanguage(QString(), &w, *f.fdm); });
    auto* alerts = w.findChild<StatusAlerts*>();
    auto* figures = w.findChild<StatusFigures*>();
    QVERIFY(alerts && figures);
    const QDateTime now = QDateTime::currentDateTime();
    figures->setFigures(
        {12345, 678, 1234, now, now.addSecs(30), QStringLiteral("Bağlantı kurulamadı")});
    alerts->setHeld(3);
    alerts->setUnseenErrors(12);
    w.setStatusText(Texts::totalSent(12345));
    w.resize(width, 700);
    QStatusBar* bar = w.statusBar();
    QTRY_COMPARE(bar->width(), width);
    // Again, after anything the engine had still queued for the window.
    figures->setFigures(
        {12345, 678, 1234, now, now.addSecs(30), QStringLiteral("Bağlantı kurulamadı")});
    alerts->setHeld(3);
    alerts->setUnseenErrors(12);
    QCoreApplication::processEvents();
    QVERIFY(bar->minimumSizeHint().width() <= width);
    QVERIFY(alerts->isVisible() && alerts->x() < w.findChild<QWidget*>("StatusPanel0")->x());
    for (QWidget* item : alerts->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(item->width() >= item->sizeHint().width(), qPrintable(item->objectName()));
        QVERIFY(item->mapTo(bar, QPoint(item->width(), 0)).x() <= width);
    }
    const QString held = language.isEmpty() ? "Bekletilen: 3" : "Held: 3";
    QCOMPARE(alerts->heldText(), held);
    QCOMPARE(alerts->unseenErrorsText(), language.isEmpty() ? "12 yeni hata" : "12 new errors");
    for (auto* label : figures->findChildren<QLabel*>()) {
        if (label->isHidden() || label->objectName() == u"FigureError") continue;
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY(label->mapTo(bar, QPoint(label->width(), 0)).x() <= width);
    }
    const QStringList shown = figures->shownTexts();
    QVERIFY2(shown.size() >= 2, qPrintable(shown.join(" | ")));  // pending and today at least
    if (width >= 1024) QVERIFY2(shown.size() >= 3, qPrintable(shown.join(" | ")));
    for (const QString& figure : figures->text().split(" | "))
        QVERIFY2(figures->toolTip().contains(figure), qPrintable(figure));
}

// The key column shows every id whole: one beyond the rows it was first
// sized on, one read later, one a kept layout had no room for.
void TestMainWindow::idColumnShowsWholeIds() {
    Window f;
    for (int i = 1; i <= 60; ++i)
        f.store.exec(QStringLiteral("INSERT INTO SMS (ID, TEL, MESAJ, DURUM) VALUES "
                                    "(%1, '555%1', 'Mesaj', 0)")
                         .arg(i));
    f.store.exec("INSERT INTO SMS (ID, TEL, MESAJ, DURUM) VALUES (1234567890, '5550', 'Son', 0)");
    MainWindow& w = f.show();
    w.resize(1024, 768);
    QCoreApplication::processEvents();
    f.command("LBTemizle")->trigger();
    GridView* grid = w.grid();
    QHeaderView* h = grid->horizontalHeader();
    const int id = f.fdm->messages.fieldIndex("ID");
    const auto whole = [&](const QString& text) {
        const int margin =
            2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        return grid->fontMetrics().elidedText(text, Qt::ElideRight, h->sectionSize(id) - margin) ==
               text;
    };
    QVERIFY2(whole("1234567890"), qPrintable(QString::number(h->sectionSize(id))));
    // Narrowed by hand: it goes back to what the ids need, and a kept layout too.
    h->resizeSection(id, grid->captionWidth(id));
    QVERIFY(whole("1234567890"));
    // A longer key that comes later (an edit, a page read on) widens it at once.
    QVERIFY(grid->model()->setData(f.cell(60, "ID"), "98765432101234"));
    QVERIFY(whole("98765432101234"));
    f.fdm->messages.cancel();
    f.store.exec("UPDATE SMS SET ID=555555555555 WHERE ID=1");
    f.command("LBTemizle")->trigger();
    QVERIFY(whole("555555555555"));
}

// A new row without a number is not written, and the operator is told why.
void TestMainWindow::rowWithoutPhoneIsRefused() {
    Window f;
    f.addRows(1);
    f.show();
    f.command("sbYeni")->trigger();
    f.fdm->messages.setValue("MESAJ", "Numarasız");
    f.command("SBKaydet")->trigger();
    QCOMPARE(shownErrors(), QStringList{ListEditTexts::kPhoneMissing.text().arg("TEL")});
    QCOMPARE(f.fdm->messages.state(), Dataset::State::Insert);
    QCOMPARE(f.count("1=1"), 1);
    // A blank number is no number either; a number lets it through.
    f.fdm->messages.setValue("TEL", "   ");
    f.command("SBKaydet")->trigger();
    QCOMPARE(shownErrors().size(), 1);
    f.fdm->messages.setValue("TEL", "5559876");
    f.command("SBKaydet")->trigger();
    QVERIFY(shownErrors().isEmpty());
    QCOMPARE(f.count("TEL='5559876' AND DURUM=0"), 1);
    // A pending row may not lose its number; one taken out of sending may.
    f.command("LBTemizle")->trigger();
    f.fdm->messages.first();
    f.fdm->messages.edit();
    f.fdm->messages.setValue("TEL", "");
    f.command("SBKaydet")->trigger();
    QCOMPARE(shownErrors().size(), 1);
    f.fdm->messages.setValue("DURUM", 2);
    f.command("SBKaydet")->trigger();
    QVERIFY(shownErrors().isEmpty());
    QCOMPARE(f.count("TEL='' AND DURUM=2"), 1);
}

void TestMainWindow::unsavedEditBeforeReading_data() {
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<bool>("bySwitchingTab");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("kept");
    using B = MessageBox::Button;
    QTest::newRow("edit, F5, save") << false << false << int(B::Yes) << true << false;
    QTest::newRow("edit, F5, drop") << false << false << int(B::No) << false << false;
    QTest::newRow("edit, F5, cancel") << false << false << int(B::Cancel) << false << true;
    QTest::newRow("new row, F5, drop") << true << false << int(B::No) << false << false;
    QTest::newRow("new row, F5, cancel") << true << false << int(B::Cancel) << false << true;
    QTest::newRow("edit, tab, save") << false << true << int(B::Yes) << true << false;
    QTest::newRow("new row, tab, cancel") << true << true << int(B::Cancel) << false << true;
}

// Reading the list again never throws away what was typed without asking.
void TestMainWindow::unsavedEditBeforeReading() {
    QFETCH(bool, newRow);
    QFETCH(bool, bySwitchingTab);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, kept);
    Window f;
    f.addRows(2, 1);
    MainWindow& w = f.show();
    f.command("LBTemizle")->trigger();
    f.idle();
    if (newRow) {
        f.command("sbYeni")->trigger();
        f.fdm->messages.setValue("TEL", "5557777");
    } else {
        w.grid()->setCurrentIndex(f.cell(0, "MESAJ"));
        QVERIFY(w.grid()->model()->setData(f.cell(0, "MESAJ"), "Yazılan"));
    }
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::Button(answer));
    if (bySwitchingTab)
        w.tabDurum()->setCurrentIndex(1);
    else
        f.command("LBTemizle")->trigger();
    f.idle();  // the list read again, if it was
    const QList<MessageBox::Shown> asked = MessageBox::takeShown();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, MessageBox::Kind::Question);
    QCOMPARE(asked[0].text, ListEditTexts::kUnsavedEdit.text());
    QCOMPARE(f.count(newRow ? "TEL='5557777'" : "MESAJ='Yazılan'"), saved ? 1 : 0);
    QCOMPARE(f.fdm->messages.state() != Dataset::State::Browse, kept);
    QCOMPARE(w.tabDurum()->currentIndex(), bySwitchingTab && !kept ? 1 : 0);
    if (answer == MessageBox::No)
        QCOMPARE(w.statusText(), ListEditTexts::kEditDropped.turkishText());
    QVERIFY(shownErrors().isEmpty());
}

// At 150 % text the window still fits a 1280 pixel screen: the ribbon's groups
// give up their captions (never their commands), and the window opens within
// the screen's free area.
void TestMainWindow::fitsTheScreenAtLargeText() {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(large);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    Window f;
    MainWindow& w = f.show();
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w.geometry()));
    QVERIFY2(w.minimumSizeHint().width() <= 1024,
             qPrintable(QString::number(w.minimumSizeHint().width())));
    w.resize(w.minimumSizeHint().width(), 700);
    for (int page = 0; page < 3; ++page) {
        w.ribbon()->setCurrentIndex(page);
        QWidget* shown = w.ribbon()->page(page);
        QTRY_VERIFY(shown->isVisible());
        for (auto* button : shown->findChildren<QToolButton*>()) {
            const QRect at(button->mapTo(shown, QPoint(0, 0)), button->size());
            QVERIFY2(shown->rect().contains(at), qPrintable(button->objectName()));
        }
    }
}

void TestMainWindow::englishStaysEnglish() {
    Window f;
    MainWindow& w = f.show();
    ApplyLanguage("English", &w, *f.fdm, TELVORA_SOURCE_DIR "/Lang");
    QAction* tarama = f.command("btnTarama");
    QCOMPARE(tarama->text(), "Start Sending");
    QCOMPARE(w.progressText(), "Sending stopped ...");
    QCOMPARE(w.findChild<QLabel*>("LBLSure")->text(), "Interval : 30 s.");
    tarama->toggle();
    QTRY_COMPARE(tarama->text(), "Stop Sending");  // the engine answers from its thread
    QCOMPARE(w.progressText(), "Sending on ...");
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    QCOMPARE(w.statusText(), "Stop sending first !");
    tarama->toggle();
    QTRY_VERIFY(!f.state().sendingOn);  // the stop reaches the engine on its thread
    w.tabDurum()->setCurrentIndex(1);
    f.idle();
    QCOMPARE(w.statusText(), "Opening the archive ...");
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::No);
    w.close();
    QCOMPARE(MessageBox::takeShown().value(0).text, "The program will close ; are you sure ?");

    ApplyLanguage(QString(), &w, *f.fdm);  // the empty entry: Turkish at once
    QCOMPARE(tarama->text(), Texts::kCaptionStart.turkishText());
    QCOMPARE(w.progressText(), Texts::kStopped.turkishText());
    QCOMPARE(w.statusText(), "Arşiv Açılıyor ...");
    QCOMPARE(w.findChild<QLabel*>("LBLSure")->text(), "Süre : 30 sn.");
    QCOMPARE(f.command("LBKapat")->text(), "Kapat");
}

void TestMainWindow::aboutShowsWhereThingsAre() {
    Window f;
    MainWindow& w = f.show();
    f.fdm->settings().connectionString =
        QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;UID=sa;PWD={Gizli;Sifre1};");
    QVERIFY(w.ribbonGroup("grpYardim")->findChild<QToolButton*>("sbHakkindaButton"));
    QList<QPair<QString, QString>> rows;
    QString title;
    MessageBox::setDialogHook([&](QDialog& d) {
        if (auto* about = qobject_cast<AboutDialog*>(&d)) rows = about->rows();
        title = d.windowTitle();
        return int(QDialog::Accepted);
    });
    f.command("sbHakkinda")->trigger();
    QCOMPARE(title, "Hakkında");
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].second, "Telvora " + telvoraVersion());
    QCOMPARE(rows[1].second, f.store.iniPath());
    QVERIFY2(rows[2].second.startsWith("Driver=FreeTDS;Server=127.0.0.1;UID=sa;PWD=*"),
             qPrintable(rows[2].second));
    QVERIFY(!rows[2].second.contains("Gizli"));
    QVERIFY(rows[3].second.contains("Türkçe"));
    QVERIFY(!rows[4].second.isEmpty());
    // A screen reader reads the values too, not the captions alone.
    AboutDialog about(f.fdm->settings(), QString(), &w);
    about.show();
    QStringList names;
    for (const auto& [object, name] : AccessibilityCheck::namedObjects(&about)) names << name;
    QVERIFY2(names.contains("Sürüm: Telvora " + telvoraVersion()), qPrintable(names.join(u'\n')));
    QVERIFY(names.contains("Ayar dosyası: " + f.store.iniPath()));
}

void TestMainWindow::boxTitles_data() {
    QTest::addColumn<QString>("executable");
    QTest::newRow("Linux") << "/usr/bin/telvora";
    QTest::newRow("Windows") << "C:/Program Files/Telvora/TELVORA.EXE";
}

// Boxes are titled as the window is.
void TestMainWindow::boxTitles() {
    QFETCH(QString, executable);
    QCOMPARE(applicationTitleFor(executable), "Telvora");
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
