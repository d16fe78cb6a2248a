#pragma once

class FDM;
class FMain;

// Puts the jobs editor, the access password and its guard, the skins and the
// language selector on the main window's "Tanımlamalar" tab.
void setUpDefinitions(FMain& window, FDM& fdm);
