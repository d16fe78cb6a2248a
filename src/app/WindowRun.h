#pragma once

#include "app/Options.h"

// Runs Telvora with its window until the window closes; returns the exit status.
int runWindow(const Options& options);
