/*
 * Steps one prepared SQLite statement and reads the current row's columns straight from SQLite,
 * and the destructor finalizes the statement it was handed. A step that ends in neither a row nor
 * the end passes the connection's error text to the failure callback, which raises, so a caller
 * gets a row, the end, or an exception.
 */
#include "store/SqliteRead.h"

#include <sqlite3.h>

SqliteRead::SqliteRead(sqlite3* db, sqlite3_stmt* statement, Failure failure)
    : db_(db), statement_(statement), failure_(std::move(failure)) {}

SqliteRead::~SqliteRead() { sqlite3_finalize(statement_); }

bool SqliteRead::next() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    failure_(QString::fromUtf8(sqlite3_errmsg(db_)));
    return false;  // the failure raises; a row is never read after it
}

bool SqliteRead::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

bool SqliteRead::isInteger(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

qint64 SqliteRead::integer(int column) const { return sqlite3_column_int64(statement_, column); }

QByteArrayView SqliteRead::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // For a NULL column sqlite3_column_text gives a null pointer, and the length is then held at
    // zero, so the view comes back empty rather than reading a length for no data.
    return {data, data ? sqlite3_column_bytes(statement_, column) : 0};
}
