/*
 * Qt Test cases drive the jobs editor dialog through its named child widgets while a fixture
 * database holds the DTSMSJOBS and SMS rows. withEditor installs a MessageBox dialog hook, so the
 * editor that openJobsEditor opens runs the test's lambda while it is on screen and is then
 * accepted. The helpers child, click and type find a widget by object name, press an enabled
 * navigator button, and type text one character at a time. Most checks read the store directly
 * after a button press or after the dialog closes, to prove what was actually saved. Some cases
 * also route operator errors into a RecordingPanel and check what the editor reported.
 */
#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AccessibilityCheck.h"
#include "EngineFixture.h"
#include "console/DBNavigator.h"
#include "console/GridView.h"
#include "console/JobsEditor.h"
#include "console/MessageBox.h"

class TestJobsEditor : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function. Resetting here matters because tests queue
    // dialog answers with setNextAnswer, and an unused answer should not reach the next test.
    void cleanup() { MessageBox::reset(); }
    void jobAddedInTheEditorRunsAtTheNextTick();
    void checkBoxStoresOneAndZero();
    void selectionTest_data();
    void selectionTest();
    void memosKeepLineBreaks();
    void navigatorStoresDeletesAndRefreshes();
    void closingStoresABegunEdit();
    void accessibilityToolsStoreAsTheKeyboardDoes();
    void newJobStartsAtItsName();
    void refusedSaveNamesTheField_data();
    void refusedSaveNamesTheField();
};

namespace {
// The editor as the command opens it; `act` runs while it is on screen.
void withEditor(DataModule& fdm, const std::function<void(JobsEditor&)>& act) {
    // The hook receives the dialog instead of showing it modally. accept() closes it as OK would,
    // so the hook returns QDialog::Accepted.
    MessageBox::setDialogHook([&](QDialog& d) {
        d.show();
        // The cast relies on the jobs editor being the dialog that openJobsEditor passes to the
        // hook.
        act(static_cast<JobsEditor&>(d));
        d.accept();
        return d.result();
    });
    openJobsEditor(fdm, nullptr);
    // The hook captures act by reference and act ends with this call, so the hook must be cleared
    // before returning.
    MessageBox::setDialogHook({});
}

template <typename W>
W* child(QWidget& w, const char* name) {
    // findChild searches all descendants by objectName, so widgets nested in layouts or panels are
    // found too.
    W* found = w.findChild<W*>(QString::fromLatin1(name));
    // QVERIFY cannot be used in a function that returns a pointer, so a missing widget aborts the
    // run instead of failing one check.
    if (!found) qFatal("no %s", name);
    return found;
}

void click(QWidget& editor, const char* button) {
    QToolButton* b = child<QToolButton>(editor, button);
    // A disabled button fails the check with the button's name as the message, instead of the
    // click silently doing nothing.
    QVERIFY2(b->isEnabled(), button);
    b->click();
}

// Types any letters, Turkish ones included (keyClicks knows only ASCII).
void type(QWidget* w, const QString& text) {
    // Each character becomes one key click with Key_unknown and the character as its text, so the
    // widget takes the text itself rather than a key code. For example, "Karşılama" gives nine
    // events.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The job's SELECT inserts a row for 5559999 with DURUM 0. The CRLF before SELECT is the line
// break the editor keeps in memo text.
const QString kJobInsert =
    QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM)\r\nSELECT '5559999', 'Görevden', 0");
}  // namespace

// A new job is typed in but never posted. The engine's tick must store it, run it and send its
// message.
void TestJobsEditor::jobAddedInTheEditorRunsAtTheNextTick() {
    EngineFixture f;
    f.start();
    f.store.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('Eski', 0)");
    withEditor(*f.fdm, [&](JobsEditor& e) {
        // Before the insert, the list holds only the seeded inactive job 'Eski'.
        QCOMPARE(child<GridView>(e, "DBGrid1")->model()->rowCount(), 1);
        click(e, "nbInsert");
        type(child<QLineEdit>(e, "DBEdit1"), QStringLiteral("Karşılama"));
        child<QPlainTextEdit>(e, "DBMSELECTSQL")->setPlainText(kJobInsert);
        child<QPlainTextEdit>(e, "DBMupdateSQL")
            ->setPlainText(QStringLiteral("UPDATE SMS SET SMSTUR='GOREV' WHERE TEL='5559999'"));
        // Checking the box makes the new job active, which is what lets the tick run it.
        child<QCheckBox>(e, "DBCheckBox1")->click();
        // Not stored yet: the tick's job run moves the list and so stores it.
        QVERIFY(f.engine->runTick());
        QCOMPARE(f.panel.errors, QStringList());
        // Two rows without any nbPost click means the tick's job run stored the pending insert.
        QCOMPARE(f.store.scalar("SELECT count(*) FROM DTSMSJOBS").toInt(), 2);
        QCOMPARE(child<QLineEdit>(e, "DBEdit1")->text(), QStringLiteral("Karşılama"));
        QVERIFY(child<QCheckBox>(e, "DBCheckBox1")->isChecked());
    });
    // AKTIF reads back as "1" for the typed job, so the check box value reached the table.
    QCOMPARE(f.store.scalar("SELECT AKTIF FROM DTSMSJOBS WHERE GOREVADI='Karşılama'").toString(),
             QStringLiteral("1"));
    // Traced: the job's SELECT inserts the row with DURUM 0, its UPDATE sets SMSTUR to GOREV, and
    // sending sets DURUM to 1, so SMSTUR || DURUM gives "GOREV1".
    QCOMPARE(f.store.scalar("SELECT SMSTUR || DURUM FROM SMS WHERE TEL='5559999'").toString(),
             QStringLiteral("GOREV1"));  // inserted by the job and sent in the same tick
}

void TestJobsEditor::checkBoxStoresOneAndZero() {
    StoreFixture f;
    auto fdm = f.start();
    // AKTIF NULL must show as an unchecked box, not as a third state.
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('Bir', NULL)");
    // quote() returns SQLite's literal form: integer 1 comes back as "1", text would be "'1'", and
    // NULL as "NULL". This proves an integer was stored.
    const auto stored = [&] { return f.scalar("SELECT quote(AKTIF) FROM DTSMSJOBS").toString(); };
    withEditor(*fdm, [&](JobsEditor& e) {
        auto* box = child<QCheckBox>(e, "DBCheckBox1");
        QVERIFY(!box->isChecked());
        box->click();
        click(e, "nbPost");
        QCOMPARE(stored(), QStringLiteral("1"));
        box->click();
        click(e, "nbPost");
        QCOMPARE(stored(), QStringLiteral("0"));
    });
}

// Each row gives the SELECTSQL text, the statement the preview dataset ran, the row count in
// DBGrid2, and part of the expected operator error.
void TestJobsEditor::selectionTest_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statement");  // what q ran; empty: q stays closed
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");  // part of the error text; empty: none
    // Only the text from SELECT onward is run, so the preview shows both SMS rows and inserts
    // nothing.
    QTest::newRow("INSERT ... SELECT previews the SELECT part")
        << "INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT TEL, MESAJ, 0 FROM SMS"
        << "SELECT TEL, MESAJ, 0 FROM SMS" << 2 << "";
    QTest::newRow("line break before SELECT")
        << "INSERT INTO SMS (TEL)\r\nSELECT TEL FROM SMS WHERE TEL='5551'"
        << "SELECT TEL FROM SMS WHERE TEL='5551'" << 1 << "";
    QTest::newRow("lower-case select: the whole text") << "select TEL from SMS"
                                                       << "select TEL from SMS" << 2 << "";
    QTest::newRow("SELECT finding nothing: empty grid")
        << "SELECT TEL FROM SMS WHERE 1=0"
        << "SELECT TEL FROM SMS WHERE 1=0" << 0 << "";
    // In lower case, "select" inside an insert is not split off. The whole text is refused because
    // it returns no rows.
    QTest::newRow("lower-case insert: no rows, nothing inserted")
        << "insert into SMS (TEL) select '1'"
        << "" << 0 << "kayıt döndürmedi";
    QTest::newRow("UPDATE: no rows, nothing changed") << "UPDATE SMS SET MESAJ='değişti'"
                                                      << "" << 0 << "kayıt döndürmedi";
    // The database's own message names the missing table, and the preview stays closed.
    QTest::newRow("statement the database rejects") << "SELECT * FROM YOKTABLO"
                                                    << "" << 0 << "YOKTABLO";
    QTest::newRow("empty text does nothing") << ""
                                             << "" << 0 << "";
}

// Button1 previews the job's SELECTSQL through fdm->preview into DBGrid2, and errors reach the
// recording panel.
void TestJobsEditor::selectionTest() {
    QFETCH(QString, text);
    QFETCH(QString, statement);
    QFETCH(int, rows);
    QFETCH(QString, error);
    StoreFixture f;
    RecordingPanel panel;
    // While scope lives, operator errors go to panel, which the end of the test inspects.
    ScopedOperatorPanel scope(panel);
    auto fdm = f.start();
    // Two SMS rows, 5551 and 5552, give a count of 2 for the whole table and 1 for the WHERE
    // TEL='5551' case.
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'bir', 0), ('5552', 'iki', 1)");
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Deneme')");
    withEditor(*fdm, [&](JobsEditor& e) {
        child<QPlainTextEdit>(e, "DBMSELECTSQL")->setPlainText(text);
        child<QPushButton>(e, "Button1")->click();
        QCOMPARE(fdm->preview.isOpen(), !statement.isEmpty());
        if (fdm->preview.isOpen()) QCOMPARE(fdm->preview.commandText(), statement);
        QCOMPARE(child<GridView>(e, "DBGrid2")->model()->rowCount(), rows);
    });
    QCOMPARE(panel.errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) QVERIFY2(panel.errors[0].contains(error), qPrintable(panel.errors[0]));
    // The table must be unchanged in every case, including the INSERT and UPDATE texts, so a
    // preview never writes.
    QCOMPARE(f.scalar("SELECT group_concat(TEL || MESAJ) FROM SMS").toString(),
             QStringLiteral("5551bir,5552iki"));
}

void TestJobsEditor::memosKeepLineBreaks() {
    StoreFixture f;
    auto fdm = f.start();
    // SELECTSQL holds CR LF and UPDATESQL holds LF alone. Both must show as two lines and be
    // written back unchanged.
    f.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL) VALUES "
        "('Bir', 'SELECT 1' || char(13) || char(10) || 'FROM X', 'UPDATE A' || char(10) || "
        "'SET B=1')");
    withEditor(*fdm, [&](JobsEditor& e) {
        auto* select = child<QPlainTextEdit>(e, "DBMSELECTSQL");
        auto* update = child<QPlainTextEdit>(e, "DBMupdateSQL");
        // Two blocks mean CR LF counts as one line break, not two.
        QCOMPARE(select->document()->blockCount(), 2);
        QCOMPARE(update->document()->blockCount(), 2);
        // The font asked for, not the one the machine resolves it to: some
        // monospace families report no fixed pitch.
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QCOMPARE(select->font().family(), fixed.family());
        QCOMPARE(select->font().styleHint(), fixed.styleHint());
        select->moveCursor(QTextCursor::End);
        // " Y" is added at the end of the last line. The stored text must keep the original CR LF
        // around the edit, as the check after the dialog shows.
        QTest::keyClicks(select, QStringLiteral(" Y"));
        click(e, "nbPost");
    });
    QCOMPARE(f.scalar("SELECT SELECTSQL FROM DTSMSJOBS").toString(),
             QStringLiteral("SELECT 1\r\nFROM X Y"));
    QCOMPARE(f.scalar("SELECT UPDATESQL FROM DTSMSJOBS").toString(),
             QStringLiteral("UPDATE A\nSET B=1"));
}

// One session walks three jobs through navigation, edit, cancel, store on move, delete with
// confirmation, and refresh.
void TestJobsEditor::navigatorStoresDeletesAndRefreshes() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Bir'), ('İki'), ('Üç')");
    withEditor(*fdm, [&](JobsEditor& e) {
        auto* name = child<QLineEdit>(e, "DBEdit1");
        const auto enabled = [&](const char* b) { return child<QToolButton>(e, b)->isEnabled(); };
        QCOMPARE(name->text(), QStringLiteral("Bir"));
        // On the first of three rows, First and Prior are disabled and nothing is being edited.
        QVERIFY(!enabled("nbFirst") && !enabled("nbPrior") && enabled("nbNext"));
        QVERIFY(!enabled("nbPost") && !enabled("nbCancel") && enabled("nbEdit"));
        click(e, "nbLast");
        QCOMPARE(name->text(), QStringLiteral("Üç"));
        QVERIFY(!enabled("nbNext") && !enabled("nbLast"));

        // Typing starts an edit: Post and Cancel turn on and Edit turns off.
        QTest::keyClicks(name, QStringLiteral("!"));
        QVERIFY(enabled("nbPost") && enabled("nbCancel") && !enabled("nbEdit"));
        click(e, "nbCancel");
        QCOMPARE(name->text(), QStringLiteral("Üç"));

        click(e, "nbPrior");
        QTest::keyClicks(name, QStringLiteral("!"));
        // Rows were inserted as Bir, İki, Üç, so JOBID 2 is İki. Leaving it for the first row
        // posts "İki!".
        click(e, "nbFirst");  // moving stores the change
        QCOMPARE(f.scalar("SELECT GOREVADI FROM DTSMSJOBS WHERE JOBID=2").toString(),
                 QStringLiteral("İki!"));

        // The queued No answers the delete confirmation, so all three rows stay.
        MessageBox::setNextAnswer(MessageBox::No);
        click(e, "nbDelete");
        QCOMPARE(f.scalar("SELECT count(*) FROM DTSMSJOBS").toInt(), 3);
        MessageBox::setNextAnswer(MessageBox::Yes);
        // The current row is Bir after nbFirst. Once it is deleted, the editor shows the next row,
        // İki!.
        click(e, "nbDelete");
        QCOMPARE(f.scalar("SELECT group_concat(GOREVADI) FROM DTSMSJOBS").toString(),
                 QStringLiteral("İki!,Üç"));
        QCOMPARE(name->text(), QStringLiteral("İki!"));

        // Another program's row shows after a refresh, which keeps the current row.
        f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Dört')");
        auto* grid = child<GridView>(e, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 2);
        // Moving to Üç before refreshing shows that the refresh keeps the current row instead of
        // returning to the first.
        click(e, "nbNext");
        click(e, "nbRefresh");
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(name->text(), QStringLiteral("Üç"));
        // JOBID is hidden in the list, and GOREVADI has a fixed width of 121 pixels.
        QVERIFY(grid->isColumnHidden(fdm->jobs.fieldIndex("JOBID")));
        QCOMPARE(grid->columnWidth(fdm->jobs.fieldIndex("GOREVADI")), 121);
        QCOMPARE(grid->model()->headerData(fdm->jobs.fieldIndex("LASTEXECTIME"), Qt::Horizontal),
                 QVariant(QStringLiteral("Son Çalıştırılma Zamanı")));
    });
}

void TestJobsEditor::closingStoresABegunEdit() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Bir')");
    // withEditor accepts the dialog while the typed "2" is still unposted. Closing must post it
    // and leave the dataset in Browse.
    withEditor(*fdm, [&](JobsEditor& e) {
        QTest::keyClicks(child<QLineEdit>(e, "DBEdit1"), QStringLiteral("2"));
    });
    QCOMPARE(f.scalar("SELECT GOREVADI FROM DTSMSJOBS").toString(), QStringLiteral("Bir2"));
    QCOMPARE(fdm->jobs.state(), Dataset::State::Browse);
}

// A screen reader or desktop automation names every control and stores what it sets.
void TestJobsEditor::accessibilityToolsStoreAsTheKeyboardDoes() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('Bir', NULL)");
    withEditor(*fdm, [&](JobsEditor& e) {
        // unnamedControls fills seen with the number of controls it inspected, so an empty list
        // cannot pass just because nothing was found.
        int seen = 0;
        const QStringList unnamed = AccessibilityCheck::unnamedControls(&e, &seen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QVERIFY(seen >= 16);  // ten navigator buttons, the fields, the grids
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QToolButton>(e, "nbFirst"))
                     ->text(QAccessible::Name),
                 QStringLiteral("İlk kayıt"));
        QAccessibleInterface* box =
            QAccessible::queryAccessibleInterface(child<QCheckBox>(e, "DBCheckBox1"));
        // The toggle comes through the accessibility action interface, as a screen reader would
        // send it. QTRY_VERIFY keeps processing events in case the change lands after the call
        // returns.
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(child<QCheckBox>(e, "DBCheckBox1")->isChecked());
        QAccessibleInterface* name =
            QAccessible::queryAccessibleInterface(child<QLineEdit>(e, "DBEdit1"));
        QCOMPARE(name->text(QAccessible::Name), QStringLiteral("Görev Adı"));
        // Replacing characters 0 to 3 swaps the whole of "Bir" for the new name.
        name->editableTextInterface()->replaceText(0, 3, QStringLiteral("Karşılama"));
        click(e, "nbPost");
    });
    // Traced: quote(AKTIF) gives the integer 1, followed by the new name, so the stored value is
    // "1Karşılama".
    QCOMPARE(f.scalar("SELECT quote(AKTIF) || GOREVADI FROM DTSMSJOBS").toString(),
             QStringLiteral("1Karşılama"));
}

// After "+" the keyboard is in the new job's name: what is typed is its name,
// never the list's key or last-run cells.
void TestJobsEditor::newJobStartsAtItsName() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Bir')");
    withEditor(*fdm, [&](JobsEditor& e) {
        auto* grid = child<GridView>(e, "DBGrid1");
        // The focus starts on the grid, so the check below shows that nbInsert moves it to the
        // name field.
        grid->setFocus();
        click(e, "nbInsert");
        QCOMPARE(e.focusWidget(), child<QLineEdit>(e, "DBEdit1"));
        type(e.focusWidget(), QStringLiteral("Doğum günü"));
        // The list only chooses: its cells take no typing.
        QVERIFY(!(grid->model()->flags(grid->currentIndex()) & Qt::ItemIsEditable));
        click(e, "nbPost");
    });
    QCOMPARE(f.scalar("SELECT group_concat(GOREVADI, '|') FROM DTSMSJOBS").toString(),
             QStringLiteral("Bir|Doğum günü"));
}

// Each row puts into a field a value the column type would reject. says is part of the message
// that names the field.
void TestJobsEditor::refusedSaveNamesTheField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says");
    QTest::newRow("last run") << "LASTEXECTIME"
                              << "dün"
                              << "\"Son Çalıştırılma Zamanı\" alanı bir tarih ve saat (örnek: ";
    QTest::newRow("active") << "AKTIF"
                            << "evet"
                            << "\"AKTIF\" alanı 0 (pasif) ya da 1 (aktif) bekliyor; "
                               "yazılan: \"evet\".";
    QTest::newRow("key") << "JOBID"
                         << "x1"
                         << "\"JOBID\" alanı bir tam sayı bekliyor";
}

// A save the database would refuse with its own words ("datatype mismatch")
// is refused first, naming the field and what it takes; nothing is stored.
void TestJobsEditor::refusedSaveNamesTheField() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, says);
    StoreFixture f;
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI) VALUES ('Bir')");
    withEditor(*fdm, [&](JobsEditor& e) {
        // Editing the dataset directly skips the widgets, so the refusal comes from the post
        // itself.
        fdm->jobs.edit();
        fdm->jobs.setValue(field, value);
        click(e, "nbPost");
        QCOMPARE(panel.errors.size(), 1);
        QVERIFY2(
            panel.errors[0].startsWith("Görev kaydedilmedi: ") && panel.errors[0].contains(says),
            qPrintable(panel.errors[0]));
        // A refused post leaves the edit open for correction. The cancel is needed because closing
        // the dialog would otherwise try to store the edit again.
        QCOMPARE(fdm->jobs.state(), Dataset::State::Edit);
        fdm->jobs.cancel();
    });
    // Traced: JOBID is 1 and LASTEXECTIME and AKTIF are still NULL, so "1NULLNULL" shows that none
    // of the three values was written.
    QCOMPARE(f.scalar("SELECT quote(JOBID) || quote(LASTEXECTIME) || quote(AKTIF) FROM DTSMSJOBS")
                 .toString(),
             QStringLiteral("1NULLNULL"));
}

// QTEST_MAIN builds the application object and runs the private slots in order. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestJobsEditor)
#include "tst_jobseditor.moc"
