#pragma once

class DataModule;
struct WindowParts;

// The message list's columns: the message text takes the rest of the width,
// phone numbers lose their middle, and each list tab keeps its header layout
// in the settings file.
void setUpMessageList(const WindowParts& window, DataModule& fdm);
