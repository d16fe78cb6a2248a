#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// A select read through SQLite's own interface, for reads of very many rows:
// Qt's driver makes a QVariant of every value, which costs more than the read
// itself. Several may step at once on one connection. Made by
// Database::sqliteRead, on the connection's thread.
class SqliteRead {
public:
    // Called with SQLite's text when a step fails; it raises.
    using Failure = std::function<void(const QString& text)>;

    SqliteRead(sqlite3* db, sqlite3_stmt* statement, Failure failure);
    ~SqliteRead();
    SqliteRead(const SqliteRead&) = delete;
    SqliteRead& operator=(const SqliteRead&) = delete;

    // The next row; false at the end. Raises when the read fails or is interrupted.
    bool next();
    bool isNull(int column) const;
    // Stored as a whole number, not a text or a real.
    bool isInteger(int column) const;
    qint64 integer(int column) const;
    // UTF-8, valid until the next step; empty for NULL.
    QByteArrayView text(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
    Failure failure_;
};
