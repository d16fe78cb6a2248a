/*
 * Drives the operator window against a real SQLite store and the provider simulator, with the
 * engine on its own thread, and checks what reaches the database, the message pane and the message
 * boxes. Each test builds a Window fixture: its constructor writes the settings and opens the data
 * module, and show() then points the service addresses at the simulator, makes the engine thread
 * and the window, and waits for the engine's start. Tests trigger window commands by their names,
 * run ticks by hand or let the timer run them, and poll with QTRY where the engine answers on its
 * own thread. Before each test, init clears the process stop request and resets the recorded
 * boxes, which are then answered Ok.
 */
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "SimFixture.h"
#include "StoreFixture.h"
#include "console/ConnectionEditor.h"
#include "console/DatasetFilter.h"
#include "console/DatasetModel.h"
#include "console/FMain.h"
#include "console/GridView.h"
#include "console/MessageBox.h"
#include "core/Errors.h"
#include "core/StopRequest.h"
#include "console/MessagePane.h"
#include "engine/Engine.h"
#include "engine/EngineThread.h"
#include "engine/Texts.h"
#include "settings/Settings.h"

// The operator window on a real SQLite file and the provider simulator.
class TestFMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void showStep_data();
    void showStep();
    void listPerTabAndF5();
    void tabGuardWhileSending();
    void newRowIsPending();
    void refusalGoesToThePane();
    void repeatedErrorsFold();
    void stopWhileProviderHangs();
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
};

namespace {
// Settings, database, simulator, engine and window, wired as the program wires them.
struct Window {
    // Every setting is written before store.start() makes the data module. An empty username and
    // password make the show step refuse to start sending, autoStart "1" asks for sending at
    // start-up, and interval is the check period in seconds.
    explicit Window(bool credentials = true, const QString& autoStart = "0",
                    const QString& interval = "30") {
        set("SMS", "SMS Username", credentials ? "otel" : "");
        set("SMS", "SMS Password", credentials ? "gizli" : "");
        set("SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
        set("Acilis", "Tarama Otomatik Aktif", autoStart);
        set("Tarama", "Veritabanı Kontral Aralığı (Sn)", interval);
        // The window and the engine are built later from this module, so it has to exist before
        // show() is called.
        fdm = store.start();
    }
    void set(const char* section, const QString& key, const QString& value) {
        WriteSetting(store.iniPath(), QString::fromLatin1(section), key, value);
    }
    // Pending rows come first with DURUM 0, then sent ones with DURUM 1, and the loop index goes
    // into TEL and MESAJ. For example, addRows(2, 1) inserts '5550' and '5551' as pending and
    // '5552' as sent.
    void addRows(int pending, int sent = 0) {
        for (int i = 0; i < pending + sent; ++i)
            store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES "
                                      "('555%1', 'Mesaj %1', %2)")
                           .arg(i)
                           .arg(i < pending ? 0 : 1));
    }
    // The engine starts on its thread as the program starts it; the window's
    // list opens once the engine has set the database up.
    FMain& show() {
        // These URLs are written before the engine starts, so each provider address it reads from
        // the settings leads to the simulator's path for that key.
        for (const QString& key : serviceAddressKeys())
            set("Servis Adresleri", key + " Adres", sim.url(SimFixture::path(key).toLatin1()));
        engine = std::make_unique<EngineThread>();
        window = std::make_unique<FMain>(*fdm, *engine);
        // Both connections are made before start(), so a quick start cannot emit the signal before
        // anyone listens.
        QObject::connect(engine.get(), &EngineThread::started, window.get(), &FMain::engineStarted);
        bool started = false;
        QObject::connect(engine.get(), &EngineThread::started, window.get(), [&started] { started = true; });
        window->show();
        // The hook sets the cycle's row wait to zero, so one tick sends its rows back to back and
        // the tests need not wait between them.
        engine->start({store.iniPath(), false, false, false, [](Engine& e, FDM&) {
                           e.cycle().setRowWait(std::chrono::milliseconds(0));
                       }});
        // qWait runs the event loop every 10 ms, which delivers the started signal queued from the
        // engine's thread. After 10 s without it, qFatal ends the whole run rather than only this
        // test.
        QDeadlineTimer deadline(10000);
        while (!started && !deadline.hasExpired()) QTest::qWait(10);
        if (!started) qFatal("the engine did not start");
        return *window;
    }
    const EngineState& state() const { return engine->state(); }
    // The pane's lines, newest first.
    QStringList paneLines(MessageLog::Level level) {
        // Lines of the other levels are skipped, and the rest keep the log's order.
        QStringList lines;
        const MessageLog& log = window->messagePane()->log();
        for (int row = 0; row < log.size(); ++row)
            if (log.line(row).level == level) lines << log.line(row).text;
        return lines;
    }
    int count(const char* where) {
        // The condition is pasted into the SQL as it stands, so callers pass literal conditions
        // such as "DURUM=1".
        return store.scalar(QStringLiteral("SELECT count(*) FROM SMS WHERE %1").arg(where)).toInt();
    }
    QAction* command(const char* name) { return window->command(QString::fromLatin1(name)); }
    QModelIndex cell(int row, const char* field) {
        // The column is found through the dataset's field index, so a test names the field and not
        // its position.
        return window->grid()->model()->index(row, fdm->tSMS.fieldIndex(field));
    }

    StoreFixture store;
    SimFixture sim;
    std::unique_ptr<FDM> fdm;
    std::unique_ptr<EngineThread> engine;  // ended before the window goes
    std::unique_ptr<FMain> window;
    ~Window() {
        if (engine) engine->shutdown(std::chrono::seconds(10));
    }
};

QStringList errorTexts() {
    // takeShown empties the record of boxes, so each call sees only the boxes shown since the one
    // before, and only boxes of the Error kind count.
    QStringList texts;
    for (const MessageBox::Shown& s : MessageBox::takeShown())
        if (s.kind == MessageBox::Kind::Error) texts << s.text;
    return texts;
}
}  // namespace

void TestFMain::init() {
    clearProcessStopRequest();  // a window closed by the last test asked its engine to stop
    MessageBox::reset();
    // No box waits for a click: each one gets Ok unless a test sets another answer first.
    MessageBox::setAutoAnswer(MessageBox::Ok);
}

void TestFMain::showStep_data() {
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("autoStart");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QStringList>("errors");
    // In the third row the button stays pressed while the caption still offers Start, because the
    // refusal happens after the press.
    const QString refused = Texts::kCredentialsMissing;
    QTest::newRow("credentials, auto-start")
        << true << "1" << true << Texts::kCaptionStop << Texts::kRunning << QStringList{};
    QTest::newRow("credentials, no auto-start")
        << true << "0" << false << Texts::kCaptionStart << Texts::kStopped << QStringList{};
    // Refused: the button shows pressed, nothing runs, one line in the message
    // pane and no box (nobody asked), the window stays.
    QTest::newRow("empty credentials, auto-start")
        << false << "1" << true << Texts::kCaptionStart << Texts::kStopped << QStringList{refused};
}

void TestFMain::showStep() {
    QFETCH(bool, credentials);
    QFETCH(QString, autoStart);
    QFETCH(bool, pressed);
    QFETCH(QString, caption);
    QFETCH(QString, progress);
    QFETCH(QStringList, errors);
    // An interval of 7 is used so the duration label can be checked against "Süre : 7 sn.".
    Window f(credentials, autoStart, "7");
    FMain& w = f.show();
    QCOMPARE(w.windowTitle(), "Telvora");
    QCOMPARE(f.command("btnTarama")->isChecked(), pressed);
    QCOMPARE(f.command("btnTarama")->text(), caption);
    QCOMPARE(w.progressText(), progress);
    QVERIFY(!w.progressRunning());  // the bar moves only while a cycle runs
    QVERIFY(errorTexts().isEmpty());
    QCOMPARE(f.paneLines(MessageLog::Level::Error), errors);
    QCOMPARE(w.findChild<QWidget*>("LBLSure")->property("text").toString(), "Süre : 7 sn.");
    QCOMPARE(f.command("btnStdAktif")->isChecked(), autoStart == "1");
    // Ticking holds only when both the credentials and auto-start are present, which is only the
    // first data row.
    QCOMPARE(f.state().ticking, credentials && autoStart == "1");
    QVERIFY(w.isVisible());
}

void TestFMain::listPerTabAndF5() {
    Window f;
    f.addRows(2, 1);
    FMain& w = f.show();
    // Of the three rows added, only the two pending ones are in the first tab's list.
    QCOMPARE(w.listModel()->rowCount(), 2);  // opened once the engine has set the database up
    // This row goes straight into the store, past the window, so the list shows it only after F5.
    f.store.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('5558', 0)");
    // Key clicks go to the active window, so the test waits until the window is active before it
    // sends F5.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.listModel()->rowCount(), 3);
    // Tab 1 lists the sent rows: one at first, then two after the next insert and F5.
    w.tabDurum()->setCurrentIndex(1);
    QCOMPARE(w.statusText(), "Arşiv Açılıyor ...");
    QCOMPARE(w.listModel()->rowCount(), 1);
    f.store.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('5559', 1)");
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.listModel()->rowCount(), 2);  // the sent rows again, not the pending ones
    w.tabDurum()->setCurrentIndex(0);
    QCOMPARE(w.statusText(), "Yeni Eklenen SMS Listesi Açıldı ...");
    // Back on the first tab the list holds three rows: the two from addRows and '5558'.
    QCOMPARE(w.listModel()->rowCount(), 3);
}

void TestFMain::tabGuardWhileSending() {
    // Auto-start has sending on, so switching tabs is refused: the index goes back to 0, the
    // status asks to stop first, and the data module's page stays Pending.
    Window f(true, "1");
    f.addRows(1, 1);
    FMain& w = f.show();
    w.tabDurum()->setCurrentIndex(1);
    QCOMPARE(w.tabDurum()->currentIndex(), 0);
    QCOMPARE(w.statusText(), Texts::kStopFirst);
    QCOMPARE(f.fdm->listPage(), FDM::ListPage::Pending);
}

// "Yeni" stops sending and the new row is pending, so it goes out once
// sending runs again.
void TestFMain::newRowIsPending() {
    Window f(true, "1");
    f.show();
    QVERIFY(f.state().sendingOn);
    f.command("sbYeni")->trigger();
    // The dataset enters Insert at once, but sending stops through the engine's thread, so that
    // part is polled.
    QCOMPARE(f.fdm->tSMS.state(), Dataset::State::Insert);
    QTRY_VERIFY(!f.state().sendingOn);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStart);
    f.fdm->tSMS.setValue("TEL", "5551234");
    f.fdm->tSMS.setValue("MESAJ", "Yeni mesaj");
    f.command("SBKaydet")->trigger();
    QCOMPARE(f.count("DURUM=0 AND TEL='5551234'"), 1);
    f.command("btnTarama")->trigger();
    // Start is pressed again and a tick runs by hand; the saved row, still DURUM 0, is sent in
    // that tick.
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1 AND TEL='5551234'"), 1, 10000);
    QVERIFY(errorTexts().isEmpty());
}

// Nobody answers a box during a tick: the refusal is a line in the pane and
// the rows behind it go out in the same cycle.
void TestFMain::refusalGoesToThePane() {
    Window f(true, "1");
    f.addRows(5);
    // Only the first request gets the scripted fault, so one row of the five stays pending and the
    // other four are marked sent.
    f.sim.sim.script(ProviderSim::kTTMesaj, {SimAnswer::fault(false, "Numara hatalı")});
    f.show();
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 4, 10000);
    QVERIFY(errorTexts().isEmpty());
    QStringList refusals;
    for (const QString& line : f.paneLines(MessageLog::Level::Warning))
        if (line.contains("Numara hatalı")) refusals << line;
    // Exactly one warning carries the provider's text, and the figures line shows it too.
    QCOMPARE(refusals.size(), 1);
    QVERIFY(f.window->figuresText().contains("Numara hatalı"));
}

void TestFMain::repeatedErrorsFold() {
    Window f(true, "1");
    f.addRows(1);
    // Every request gets HTTP 503, so the single row is never marked and stays pending.
    f.sim.sim.always(ProviderSim::kTTMesaj, SimAnswer::httpStatus(503));
    f.show();
    f.engine->runTick();
    f.engine->runTick();
    const MessageLog& log = f.window->messagePane()->log();
    // The two ticks give the same warning twice, which folds into the newest line with a count of
    // 2.
    QTRY_VERIFY_WITH_TIMEOUT(log.size() > 0 && log.line(0).count == 2, 10000);
    QCOMPARE(log.line(0).level, MessageLog::Level::Warning);
    QVERIFY(!f.window->messagePane()->isVisible());
    // With the pane hidden, the window shows a notice of unseen errors, and opening the pane with
    // btnMesajlar clears it.
    QVERIFY(f.window->unseenErrorsText().contains("yeni hata"));
    f.command("btnMesajlar")->trigger();
    QVERIFY(f.window->messagePane()->isVisible());
    QVERIFY(f.window->unseenErrorsText().isEmpty());
    QCOMPARE(f.count("DURUM=0"), 1);
}

// The window's thread handles the stop click while the engine's call waits.
void TestFMain::stopWhileProviderHangs() {
    Window f(true, "1");
    f.addRows(2);
    // The 20 s delay outlasts the test's waits, so the first request is still unanswered when stop
    // is pressed.
    f.sim.sim.always(ProviderSim::kTTMesaj, SimAnswer::delayed(20000));
    f.show();
    f.engine->runTick();
    // The wait for one request makes sure the engine's thread is inside the provider call before
    // the click.
    QTRY_COMPARE_WITH_TIMEOUT(int(f.sim.sim.requests(ProviderSim::kTTMesaj).size()), 1, 10000);
    QElapsedTimer clock;
    clock.start();
    f.command("btnTarama")->trigger();  // the operator's stop, while the call waits
    QVERIFY(clock.elapsed() < 1000);  // handled at once: the window's thread was free
    QTRY_VERIFY_WITH_TIMEOUT(!f.state().sendingOn, 10000);
    QCOMPARE(f.command("btnTarama")->text(), Texts::kCaptionStart);
    // Only the one request in flight reached the simulator, and it was never marked.
    QCOMPARE(int(f.sim.sim.requests(ProviderSim::kTTMesaj).size()), 1);  // no further row
    QCOMPARE(f.count("DURUM=1"), 0);
}

void TestFMain::replacedDatabaseIsPickedUp() {
    Window f(true, "1");
    f.show();
    const QString file = f.store.dbPath();
    // Only the main file has to exist; the WAL and SHM side files are removed too but may be
    // absent, so their results are not checked.
    QVERIFY(QFile::remove(file));
    QFile::remove(file + "-wal");
    QFile::remove(file + "-shm");
    f.engine->runTick();  // the engine finds its file gone and makes it anew
    QTRY_VERIFY_WITH_TIMEOUT(
        f.paneLines(MessageLog::Level::Warning).join("\n").contains("yeniden açıldı"), 10000);
    QTRY_VERIFY(QFile::exists(file));
    // The fixture's own connection still refers to the removed file, so it is reopened on the new
    // one before the insert.
    f.store.reopen();
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5557', 'Yeni dosya', 0)");
    f.engine->runTick();
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 1, 10000);
    f.command("LBTemizle")->trigger();  // the window's list reads the new file too
    // The only row in the new file has been sent, so the pending list is empty.
    QCOMPARE(f.window->listModel()->rowCount(), 0);
}

void TestFMain::editedCellReachesDatabase_data() {
    // The edit is posted in one of two ways: by the Kaydet command or by moving to another row.
    QTest::addColumn<bool>("byKaydet");
    QTest::newRow("Kaydet") << true;
    QTest::newRow("moving to another row") << false;
}

void TestFMain::editedCellReachesDatabase() {
    QFETCH(bool, byKaydet);
    Window f;
    f.addRows(2);
    FMain& w = f.show();
    f.command("LBTemizle")->trigger();
    GridView* grid = w.grid();
    grid->setCurrentIndex(f.cell(0, "MESAJ"));
    // setData changes only the grid's buffer, as the count of zero that follows shows.
    QVERIFY(grid->model()->setData(f.cell(0, "MESAJ"), "Yeni metin"));
    QCOMPARE(f.count("MESAJ='Yeni metin'"), 0);
    if (byKaydet)
        f.command("SBKaydet")->trigger();
    else
        grid->setCurrentIndex(f.cell(1, "MESAJ"));
    QCOMPARE(f.count("MESAJ='Yeni metin'"), 1);
    QCOMPARE(f.fdm->tSMS.state(), Dataset::State::Browse);
}

void TestFMain::saveWithNothingPendingDoesNothing() {
    Window f;
    f.addRows(1);
    f.show();
    // Kaydet runs twice, with the list closed and with it open; neither run changes the state,
    // adds a row or shows an error box.
    f.command("SBKaydet")->trigger();  // list not even open
    f.command("LBTemizle")->trigger();
    f.command("SBKaydet")->trigger();
    QCOMPARE(f.fdm->tSMS.state(), Dataset::State::Browse);
    QCOMPARE(f.count("1=1"), 1);
    QVERIFY(errorTexts().isEmpty());
}

void TestFMain::filterRow() {
    Window f;
    // The three rows have TEL '5550', '5551' and '5552', so the filter "5551" leaves one row.
    f.addRows(3);
    FMain& w = f.show();
    f.command("LBTemizle")->trigger();
    GridView* grid = w.grid();
    const int tel = f.fdm->tSMS.fieldIndex("TEL");
    QVERIFY(!grid->isFilterRowVisible());
    f.command("btnfilitre")->trigger();
    QVERIFY(grid->isFilterRowVisible());
    QVERIFY(grid->filterEdit(tel)->isVisible());
    grid->filterEdit(tel)->setText("5551");
    QTRY_COMPARE(grid->model()->rowCount(), 1);  // after a pause in typing
    f.command("btnfilitre")->trigger();
    QVERIFY(!grid->filterEdit(tel)->isVisible());
    // Hiding the filter row also drops its filter, and all three rows come back.
    QCOMPARE(grid->model()->rowCount(), 3);
}

void TestFMain::closeConfirmation_data() {
    // The answer is kept as an int in the data table and turned back into MessageBox::Button in
    // the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << int(MessageBox::Yes) << true;
    QTest::newRow("no") << int(MessageBox::No) << false;
    QTest::newRow("cancel") << int(MessageBox::Cancel) << false;
}

void TestFMain::closeConfirmation() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    Window f(true, "1");
    FMain& w = f.show();
    // Boxes shown during start-up are dropped, so exactly one box is counted: the close question.
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::Button(answer));
    f.command("LBKapat")->trigger();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Program kapatılacak ; Emin misiniz ?");
    QCOMPARE(shown[0].title, applicationTitle());
    QCOMPARE(w.isVisible(), !closes);
    // Only Yes closes the window and stops the engine; No and Cancel keep both running.
    QCOMPARE(f.engine->isRunning(), !closes);
}

void TestFMain::connectionEditorWrites_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("stored");
    // This is the connection string the fixture holds before the editor is opened.
    const QString before = "Provider=SQLite;Data Source=Telvora.db;";
    QTest::newRow("OK writes") << "/srv/otel.db" << true
                               << "Provider=SQLite;Data Source=/srv/otel.db;";
    QTest::newRow("OK with an empty box writes nothing") << "" << true << before;
    QTest::newRow("Cancel writes nothing") << "/srv/otel.db" << false << before;
}

void TestFMain::connectionEditorWrites() {
    QFETCH(QString, file);
    QFETCH(bool, accept);
    QFETCH(QString, stored);
    Window f;
    f.show();
    // The tables flag is set to 1 first, so a new connection string can be seen to reset it to 0.
    f.set("Guncelleme", "Tablolar Yaratıldı", "1");
    bool openedEmpty = false;
    // The hook takes the place of the dialog's run. It fills the file field, ends the dialog with
    // the row's choice and returns the result.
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
    QCOMPARE(ReadSetting(ini, "Veritabani", "ConnectionStr", "?"), stored);
    // The flag falls to "0" only when a new string was stored; an empty box or Cancel leaves it at
    // "1".
    QCOMPARE(ReadSetting(ini, "Guncelleme", "Tablolar Yaratıldı", "?"),
             stored.contains("otel.db") ? "0" : "1");
    QVERIFY(f.fdm->DB.isOpen());  // the open connection is left alone
}

void TestFMain::connectionTrial_data() {
    QTest::addColumn<int>("kind");
    // Field names and texts alternate, and the loop below reads them two at a time.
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
    // Port 1 on the loopback has no listener, and the password holds a semicolon and the text the
    // test later searches for.
    QTest::newRow("SQL Server nobody listens on")
        << int(ConnectionEditor::SqlServer)
        << QStringList{"server", "127.0.0.1", "port", "1",        "database",
                       "OTEL",   "user",      "sa",   "password", "Gizli;Sifre"}
        << "Bağlantı kurulamadı";
}

void TestFMain::connectionTrial() {
    QFETCH(int, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, result);
    Window f;
    // The editor is built on the data module's settings without the window, since show() is never
    // called.
    ConnectionEditor editor(f.fdm->settings());
    editor.kindBox()->setCurrentIndex(kind);
    for (int i = 0; i + 1 < fields.size(); i += 2) editor.field(fields[i])->setText(fields[i + 1]);
    editor.tryConnection();
    // Trial results are matched by prefix, because driver messages may follow, and on failure the
    // full text is printed.
    QVERIFY2(editor.trialResult().startsWith(result), qPrintable(editor.trialResult()));
    // The password shows nowhere, not even inside the driver's error.
    const QString shown = editor.findChild<QLabel*>("preview")->text() + editor.trialResult();
    QVERIFY(!shown.contains("Gizli"));
}

void TestFMain::tickThroughTheWindowsTimer() {
    // An interval of 1 second lets the window's own timer run the ticks, so no tick is run by
    // hand.
    Window f(true, "1", "1");
    f.addRows(2);
    FMain& w = f.show();
    // The window's list marks each row by key as the engine reports it.
    int marked = 0;
    QObject::connect(f.engine.get(), &EngineThread::rowMarked, &w, [&](const QString& key) {
        // The reported key is looked up in the ID column, and a row counts only when it is found
        // and shown as marked in the list.
        const int row = f.fdm->tSMS.findRow("ID", key);
        marked += row >= 0 && w.listModel()->isRowMarked(row);
    });
    // The 15 s limit leaves time for several timer ticks.
    QTRY_COMPARE_WITH_TIMEOUT(f.count("DURUM=1"), 2, 15000);
    QTRY_COMPARE(marked, 2);
    QTRY_VERIFY(w.figuresText().contains("Son: "));
    QTRY_VERIFY(w.statusText().contains(Texts::totalSent(2)));
    QVERIFY2(w.figuresText().contains("Bekleyen: 0") && w.figuresText().contains("Bugün: 2"),
             qPrintable(w.figuresText()));
    // Each sent row also got the provider's message id stored.
    QCOMPARE(f.count("OPERATORSMSID IS NOT NULL"), 2);
    QVERIFY(errorTexts().isEmpty());
}

QTEST_MAIN(TestFMain)
#include "tst_fmain.moc"
