#pragma once

class DataModule;
struct WindowParts;

// Puts the jobs editor, the access password and its guard, the skins and the
// language selector on the main window's "Tanımlamalar" tab.
void setUpDefinitions(const WindowParts& window, DataModule& fdm);
