#pragma once

#include <QString>

// Run as root on a settings file another user owns (the service's own, as
// `sudo telvora --check --settings /etc/telvora/Telvora.Ini` would), Telvora
// says so once: its files keep their owner and mode, and the way to run as
// that user. Empty otherwise.
QString foreignOwnerNote(const QString& iniPath);
