/*
 * Checks the global Print hot key on an X server. One test grabs the key through a main window,
 * presses it with the xdotool program, and expects the minimized window to come back. The other
 * test lets a second X connection hold the key first. It then expects our grab to fail quietly
 * until that connection goes away. Both tests skip themselves when the Qt platform is not xcb.
 */
#include <xcb/xcb.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "StoreFixture.h"
#include "console/HotKey.h"
#include "console/MainWindow.h"
#include "console/MessageBox.h"
#include "engine/EngineThread.h"

// Print Screen brings the window forward; run under Xvfb (xvfb-run), skipped elsewhere.
class TestHotKey : public QObject {
    Q_OBJECT

private slots:
    void printScreenRestoresTheWindow();
    void keyTakenByAnotherProgram();
};

namespace {
bool onX11() { return QGuiApplication::platformName() == u"xcb"; }

// QVERIFY and QCOMPARE inside this void helper return only from the helper. A failure is recorded,
// but the calling test goes on to its next step.
void pressPrint() {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Print")});
    QVERIFY(xdotool.waitForFinished(5000));
    QCOMPARE(xdotool.exitCode(), 0);
}
}  // namespace

void TestHotKey::printScreenRestoresTheWindow() {
    if (!onX11()) QSKIP("no X server (Xvfb) for this test; the hot key needs X11");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    MessageBox::setAutoAnswer(MessageBox::Ok);
    StoreFixture store;
    auto fdm = store.start();
    EngineThread engine;
    MainWindow w(*fdm, engine);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.hotKey()->isGrabbed());
    int presses = 0;
    // The counter shows that the hot key itself fired, separately from the check that the window
    // came back.
    connect(w.hotKey(), &HotKey::pressed, this, [&] { ++presses; });
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    pressPrint();
    // QTRY_ polls, because the key event arrives asynchronously from the X server.
    QTRY_COMPARE(presses, 1);
    QTRY_VERIFY(!w.isMinimized());
    w.hotKey()->release();
    QVERIFY(!w.hotKey()->isGrabbed());
}

void TestHotKey::keyTakenByAnotherProgram() {
    if (!onX11()) QSKIP("no X server (Xvfb) for this test; the hot key needs X11");
    // Another program (a connection of its own) holds Print first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    // A grab on the first screen's root window catches the key for every window under that root.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // This short-lived grab only finds out which keycode the server gives Print. Releasing it
    // leaves the key free for the other connection.
    HotKey probe;
    QVERIFY(probe.grab());
    const xcb_keycode_t print = probe.keycode();
    probe.release();
    // The checked request returns an error if the other connection's grab of the bare Print key
    // (no modifiers) failed.
    QVERIFY(!xcb_request_check(
        other,
        xcb_grab_key_checked(other, 1, root, 0, print, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    // The server answers our grab with BadAccess: no grab, no message, the program goes on.
    HotKey mine;
    QVERIFY(!mine.grab());
    QVERIFY(!mine.isGrabbed());
    // Disconnecting drops the other connection's grab, so the same HotKey object can now take the
    // key.
    xcb_disconnect(other);
    QVERIFY(mine.grab());
}

QTEST_MAIN(TestHotKey)
#include "tst_hotkey.moc"
