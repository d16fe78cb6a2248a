#pragma once

#include <QList>
#include <QModelIndex>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

#include "StoreFixture.h"
#include "console/MainWindow.h"
#include "console/MessageLog.h"
#include "engine/EngineThread.h"

class QAction;

// The operator window on a real SQLite file (or the stand-in), wired as the
// program wires it: settings, data module, engine thread and window. open()
// makes the window alone (the engine not started); show() starts the engine
// too and waits until the window has read its list.
class WindowFixture {
public:
    struct Setting {
        const char* section;
        QString key;
        QString value;
    };
    // `settings` are written before the data module reads the settings file.
    explicit WindowFixture(const QList<Setting>& settings = {});
    ~WindowFixture();

    void set(const char* section, const QString& key, const QString& value);
    // A window on an engine that is not started; a window made before goes.
    MainWindow& open();
    // A fresh engine on its thread and a window on it, as the program starts.
    MainWindow& show();
    // Ends the engine and starts another on the same files, as a restart does.
    void restartEngine();
    // The engine finishes its row and ends (before what it calls goes).
    void stopEngine();

    // Many rows at once: `sent` sent ones (TEL 7000000 on) and then `pending` ones.
    void addMany(int sent, int pending = 0);
    // One statement a row: `pending` ones ('555' + i), then `sent` ones.
    void addRows(int pending, int sent = 0);

    // The window's reads run on its reader thread; tests wait for their results.
    bool reading() const;
    void idle();
    const EngineState& state() const { return engine->state(); }
    // The pane's lines of one level, newest first.
    QStringList paneLines(MessageLog::Level level) const;
    int count(const char* where);
    QAction* command(const char* name) const;
    // The ledger's state of a row as the test's own connection reads it ("" for none).
    QString ledgerState(const QString& key);
    QModelIndex cell(int row, const char* field) const;

    StoreFixture store;
    std::unique_ptr<DataModule> fdm;
    std::unique_ptr<EngineThread> engine;  // ended before the window goes
    std::unique_ptr<MainWindow> window;
};

// The selects run on the window's thread while it lives, on any connection
// (the window's reads belong on its reader thread).
class WindowThreadReads {
public:
    WindowThreadReads();
    ~WindowThreadReads();
    QStringList statements() const;

private:
    mutable QMutex mutex_;
    QStringList statements_;
};

// The texts of the error boxes shown since the last call.
QStringList shownErrors();
