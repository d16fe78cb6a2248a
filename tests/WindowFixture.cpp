/*
 * Builds the operator window over a StoreFixture in the program's order: settings written, data
 * module started, then an engine thread and a MainWindow holding references to both. Tests fill
 * the SMS table, wait for the window's reader thread, and read results back through the fixture's
 * own connection. WindowThreadReads uses the process-wide select hook to record statements run on
 * the thread that made it.
 */
#include "WindowFixture.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <tuple>

#include "console/GridView.h"
#include "console/ListLoader.h"
#include "console/MessageBox.h"
#include "console/MessagePane.h"
#include "core/StopRequest.h"
#include "engine/Engine.h"
#include "settings/Settings.h"
#include "store/Database.h"

WindowFixture::WindowFixture(const QList<Setting>& settings) {
    for (const Setting& s : settings) set(s.section, s.key, s.value);
    // Settings go in before start() so the data module reads them on its first pass.
    fdm = store.start();
}

WindowFixture::~WindowFixture() { stopEngine(); }

void WindowFixture::set(const char* section, const QString& key, const QString& value) {
    writeSetting(store.iniPath(), QString::fromLatin1(section), key, value);
}

MainWindow& WindowFixture::open() {
    // The window holds a reference to the engine, so it goes before that engine is replaced on the
    // next line.
    window.reset();
    engine = std::make_unique<EngineThread>();
    window = std::make_unique<MainWindow>(*fdm, *engine);
    return *window;
}

// The window's list opens once the engine has set the database up.
MainWindow& WindowFixture::show() {
    open();
    QObject::connect(engine.get(), &EngineThread::started, window.get(),
                     &MainWindow::engineStarted);
    bool started = false;
    // A second connection flags the start for the wait below; QTest::qWait runs the event loop so
    // the queued signal from the engine thread can arrive.
    QObject::connect(engine.get(), &EngineThread::started, window.get(),
                     [&started] { started = true; });
    window->show();
    engine->start({store.iniPath(), false, false, false, [](Engine& e, DataModule&) {
                       // Run by the engine at start: a zero row wait lets rows go through without
                       // pauses.
                       e.cycle().setRowWait(std::chrono::milliseconds(0));
                   }});
    // One 10-second deadline covers both waits: first the engine start, then the window's first
    // list read.
    QDeadlineTimer deadline(10000);
    while (!started && !deadline.hasExpired()) QTest::qWait(10);
    if (!started) qFatal("the engine did not start");
    while (reading() && !deadline.hasExpired()) QTest::qWait(5);
    return *window;
}

void WindowFixture::restartEngine() {
    engine->shutdown(std::chrono::seconds(10));
    // Order: the old engine shuts down, the stop request is cleared, the window goes before the
    // engine it refers to, then show() builds both anew.
    clearProcessStopRequest();
    window.reset();
    engine.reset();
    show();
}

void WindowFixture::stopEngine() {
    if (engine) engine->shutdown(std::chrono::seconds(10));
}

void WindowFixture::addMany(int sent, int pending) {
    for (const auto& [first, rows, status] :
         {std::tuple{1, sent, 1}, std::tuple{sent + 1, pending, 0}}) {
        // An empty range is skipped because the CTE's base row would still insert one row.
        if (rows == 0) continue;
        store.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < %2) INSERT INTO SMS (TEL, MESAJ, DURUM) "
                                  "SELECT 7000000 + i, 'Mesaj ' || i, %3 FROM n")
                       .arg(first)
                       .arg(first + rows - 1)
                       .arg(status));
    }
}

void WindowFixture::addRows(int pending, int sent) {
    for (int i = 0; i < pending + sent; ++i)
        store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES "
                                  "('555%1', 'Mesaj %1', %2)")
                       .arg(i)
                       .arg(i < pending ? 0 : 1));
}

bool WindowFixture::reading() const { return window->listLoader()->reader().isReading(); }

// Fails the test when the reader is still busy after 10 s.
void WindowFixture::idle() { QTRY_VERIFY_WITH_TIMEOUT(!reading(), 10000); }

QStringList WindowFixture::paneLines(MessageLog::Level level) const {
    QStringList lines;
    const MessageLog& log = window->messagePane()->log();
    for (int row = 0; row < log.size(); ++row)
        if (log.line(row).level == level) lines << log.line(row).text;
    return lines;
}

int WindowFixture::count(const char* where) {
    // `where` is pasted into the statement as SQL text, e.g. count("DURUM = 0").
    return store.scalar(QStringLiteral("SELECT count(*) FROM SMS WHERE %1").arg(where)).toInt();
}

QAction* WindowFixture::command(const char* name) const {
    return window->command(QString::fromLatin1(name));
}

QString WindowFixture::ledgerState(const QString& key) {
    return store
        .scalar(QStringLiteral("SELECT STATE FROM TELVORA_DELIVERY WHERE MSGKEY='%1'").arg(key))
        .toString();
}

QModelIndex WindowFixture::cell(int row, const char* field) const {
    // The column comes from the field name through the data module's messages model, so the index
    // follows that model's own column order.
    return window->grid()->model()->index(row, fdm->messages.fieldIndex(field));
}

WindowThreadReads::WindowThreadReads() {
    QThread* const window = QThread::currentThread();
    Database::setSelectHook([this, window](const QString& sql) {
        // Selects on any other thread, the reader thread among them, are ignored; the window's
        // thread is the one that built this object.
        if (QThread::currentThread() != window) return;
        const QMutexLocker lock(&mutex_);
        statements_ << sql;
    });
}

// The hook is process-wide, so clearing it stops recording on every connection; only one recorder
// can be active at a time.
WindowThreadReads::~WindowThreadReads() { Database::setSelectHook({}); }

QStringList WindowThreadReads::statements() const {
    const QMutexLocker lock(&mutex_);
    return statements_;
}

QStringList shownErrors() {
    QStringList texts;
    // takeShown drains the record of shown boxes, and only the error boxes are kept here.
    for (const MessageBox::Shown& s : MessageBox::takeShown())
        if (s.kind == MessageBox::Kind::Error) texts << s.text;
    return texts;
}
