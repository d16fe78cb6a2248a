#pragma once

#include "app/Options.h"

// Runs Telvora without a window; returns the process exit status.
int runHeadless(const Options& options);
