#pragma once

#include <QString>
#include <chrono>

// Opens the Qt ODBC connection `name` on a thread of its own and waits for
// it at most `limit`, or until a process stop request: a driver that ignores
// its login time-out (FreeTDS choosing its protocol version by itself, on a
// server that accepts and never answers) holds that thread, not the caller.
// On success the connection belongs to the calling thread. An attempt given
// up ends by itself when the driver returns and takes its connection with it;
// while one still waits, no new one is started.
//
// Returns the driver's error text, empty on success.
QString openOdbcBounded(const QString& name, const QString& databaseName,
                        const QString& connectOptions, std::chrono::milliseconds limit);
