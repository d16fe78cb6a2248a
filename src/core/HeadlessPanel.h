#pragma once

#include <cstdio>

#include "core/OperatorPanel.h"

// Writes every status text to standard output and every message to standard
// error, each line with a time stamp; never blocks. A stream that is the
// journal's (JOURNAL_STREAM) gets the journal's priority prefixes instead of
// a time stamp: errors <3>, messages <4>, status texts <6>.
class HeadlessPanel : public OperatorPanel {
public:
    HeadlessPanel(std::FILE* out = stdout, std::FILE* err = stderr);

    void setStatusText(const QString& text) override;
    void progress(const QString& text) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    // Lets timers and signal watchers run between rows.

    // Whether a message or an error has reached the operator.
    bool sawError() const { return errorCount_ > 0; }
    int errorCount() const { return errorCount_; }
    const QString& lastError() const { return lastError_; }

private:
    struct Stream {
        std::FILE* file;
        bool journal;
    };
    void write(const Stream& stream, int priority, const QString& text);
    void noteError(const QString& text);

    Stream out_;
    Stream err_;
    int errorCount_ = 0;
    QString lastError_;
};

// Whether the stream is the one JOURNAL_STREAM ("device:inode") names.
bool isJournalStream(std::FILE* stream);
