#pragma once

#include <cstdio>

#include "core/OperatorPanel.h"

// Writes every status text to standard output and every message to standard
// error, each line with a time stamp; never blocks.
class HeadlessPanel : public OperatorPanel {
public:
    HeadlessPanel(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}

    void setStatusText(const QString& text) override;
    void progress(const QString& text) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    // Lets timers and signal watchers run between rows.
    void processEvents() override;

    // Whether a message or an error has reached the operator.
    bool sawError() const { return sawError_; }

private:
    void write(std::FILE* stream, const QString& text);

    std::FILE* out_;
    std::FILE* err_;
    bool sawError_ = false;
};
