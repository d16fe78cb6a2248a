#pragma once

class FDM;
class FMain;

// The message list's columns: the message text takes the rest of the width,
// phone numbers lose their middle, and each list tab keeps its header layout
// in the settings file.
void setUpMessageList(FMain& window, FDM& fdm);
