// The benchmarks' operator panel: progress and status go nowhere, messages
// and errors to standard error, so a run's figures stay readable.
#pragma once

#include <cstdio>

#include "core/OperatorPanel.h"

namespace bench {
class QuietPanel : public OperatorPanel {
public:
    void setStatusText(const QString&) override {}
    void progress(const QString&) override {}
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void showError(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};
}  // namespace bench
