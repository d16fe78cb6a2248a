#pragma once

#include "core/Errors.h"
#include "core/OperatorPanel.h"

// Runs an operator's command; an error it raises goes to the standard error
// box. Returns false then.
template <typename F>
bool reportErrors(F&& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        OperatorPanel::current().showError(errorText(e));
        return false;
    }
}
