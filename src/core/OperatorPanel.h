#pragma once

#include <QString>

#include "core/TextCatalog.h"

// The one way lower layers reach the operator. The main window implements it;
// so does the headless panel, and tests install a recording one.
class OperatorPanel {
public:
    virtual ~OperatorPanel() = default;

    // First panel of the status bar.
    virtual void setStatusText(const QString& text) = 0;
    // A status the window shows again in another language when it changes.
    virtual void showStatus(const ShownText& text) { setStatusText(text.text()); }
    // A short progress line (start-up steps); the window shows it in the status bar.
    virtual void progress(const QString& text) { setStatusText(text); }
    // Modal message box with an OK button (handlers of the send cycle, poll, settings).
    virtual void showMessage(const QString& text) = 0;
    // The standard error box: an error ended a command or a tick.
    virtual void showError(const QString& text) = 0;

    // The panel in use; a headless panel until someone installs another.
    static OperatorPanel& current();
    static void install(OperatorPanel* panel);  // nullptr restores the default
};

// Installs a panel for the life of a scope (tests, the headless run).
class ScopedOperatorPanel {
public:
    explicit ScopedOperatorPanel(OperatorPanel& panel);
    ~ScopedOperatorPanel();
    ScopedOperatorPanel(const ScopedOperatorPanel&) = delete;
    ScopedOperatorPanel& operator=(const ScopedOperatorPanel&) = delete;

private:
    OperatorPanel* previous_;
};
