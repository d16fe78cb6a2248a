#pragma once

#include <QString>
#include <cstdio>

#include "app/Options.h"
#include "core/OperatorPanel.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

// The one-shot commands beside the dispatcher. Each returns the exit status:
// 0 success, 1 a check or the provider failed (2 is the bad command line).
int runCommand(const Options& options);
int runCheck(const Options& options);
int runCredit(const Options& options);
int runSendTest(const Options& options);
int runRelease(const Options& options);
int runReport(const Options& options);

// Messages and errors of lower layers as plain lines on standard error;
// progress lines are not the commands' output and are dropped.
class CommandPanel : public OperatorPanel {
public:
    void setStatusText(const QString&) override {}
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    int reported() const { return reported_; }

private:
    int reported_ = 0;
};

// What every command starts from: the settings read through an overlay, so
// that nothing is written to the file, and the service addresses loaded.
struct CommandSetup {
    explicit CommandSetup(const Options& options);

    QString iniPath;
    bool iniExists;
    SettingsOverlay overlay;
    CommandPanel panel;
    ScopedOperatorPanel scope{panel};
    AppSettings settings;

    // False, with the reason on standard error, when there is no settings file:
    // the commands that reach the database do not work on defaults.
    bool settingsFileFound() const;
};

// One line to a stream, UTF-8.
void writeLine(std::FILE* stream, const QString& text);
