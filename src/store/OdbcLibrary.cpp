// The ODBC functions the store calls on handles Qt's ODBC driver made: the
// driver manager is loaded with that driver, not at every start
// (core/LazyLibrary.h).
#include <sql.h>
#include <sqlext.h>

#include "core/LazyLibrary.h"

namespace {
// Pointers typed after the ODBC declarations, so each forwarder passes its arguments on unchanged.
struct Api {
    decltype(&SQLCancel) cancel;
    decltype(&SQLGetConnectAttr) getConnectAttr;
    decltype(&SQLGetDiagRecA) getDiagRec;
    decltype(&SQLGetInfoA) getInfo;
    decltype(&SQLSetStmtAttr) setStmtAttr;
};

// Binding stops at the first symbol that is missing; any missing one makes the load fail.
bool load(Api& api) {
    static LazyLibrary odbc;
    return odbc.open("libodbc.so.2") && odbc.bind("SQLCancel", api.cancel) &&
           odbc.bind("SQLGetConnectAttr", api.getConnectAttr) &&
           odbc.bind("SQLGetDiagRecA", api.getDiagRec) && odbc.bind("SQLGetInfoA", api.getInfo) &&
           odbc.bind("SQLSetStmtAttr", api.setStmtAttr);
}

// A null result means the library or one of its symbols could not be loaded.
const Api* api() { return lazyApi<Api, load>(); }
}  // namespace

// Each forwarder defines the ODBC function under its own name and passes the call to the loaded
// library. When the library is unavailable it returns SQL_ERROR, so callers see an ordinary ODBC
// failure.
TELVORA_FORWARD SQLRETURN SQLCancel(SQLHSTMT statement) {
    return api() ? api()->cancel(statement) : SQL_ERROR;
}
TELVORA_FORWARD SQLRETURN SQLGetConnectAttr(SQLHDBC connection, SQLINTEGER attribute,
                                            SQLPOINTER value, SQLINTEGER length,
                                            SQLINTEGER* written) {
    return api() ? api()->getConnectAttr(connection, attribute, value, length, written) : SQL_ERROR;
}
TELVORA_FORWARD SQLRETURN SQLGetDiagRecA(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                         SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text,
                                         SQLSMALLINT length, SQLSMALLINT* written) {
    return api() ? api()->getDiagRec(type, handle, record, state, native, text, length, written)
                 : SQL_ERROR;
}
TELVORA_FORWARD SQLRETURN SQLGetInfoA(SQLHDBC connection, SQLUSMALLINT type, SQLPOINTER value,
                                      SQLSMALLINT length, SQLSMALLINT* written) {
    return api() ? api()->getInfo(connection, type, value, length, written) : SQL_ERROR;
}
TELVORA_FORWARD SQLRETURN SQLSetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                         SQLINTEGER length) {
    return api() ? api()->setStmtAttr(statement, attribute, value, length) : SQL_ERROR;
}
