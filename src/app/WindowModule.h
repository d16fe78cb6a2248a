#pragma once

#include "app/Options.h"

// The window lives in a module of its own, so that the headless program and
// the commands never load the window's libraries. The module's entry point:
extern "C" int telvoraRunWindow(int* argc, char** argv, const Options* options);
using RunWindowEntry = int (*)(int*, char**, const Options*);

// Loads the window module and runs the window until it closes; returns the
// exit status (2, with the reason on standard error, when the module cannot
// be loaded).
int runWindowModule(int& argc, char** argv, const Options& options);
