/*
 * Keeps one operator panel per thread. current() returns the installed panel, or else one headless
 * panel shared by every thread, and ScopedOperatorPanel restores the previous panel when it ends.
 */
#include "core/OperatorPanel.h"

#include "core/HeadlessPanel.h"

namespace {
// Per thread: the engine's thread reports through its own panel.
thread_local OperatorPanel* installed = nullptr;

OperatorPanel& fallbackPanel() {
    static HeadlessPanel panel;
    return panel;
}
}  // namespace

OperatorPanel& OperatorPanel::current() { return installed ? *installed : fallbackPanel(); }

void OperatorPanel::install(OperatorPanel* panel) { installed = panel; }

ScopedOperatorPanel::ScopedOperatorPanel(OperatorPanel& panel) : previous_(installed) {
    installed = &panel;
}

ScopedOperatorPanel::~ScopedOperatorPanel() { installed = previous_; }
