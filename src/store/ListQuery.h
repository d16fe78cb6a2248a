#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include "settings/AppSettings.h"

class SqlDialect;

// The statements the window's lists are read with, a page at a time by key
// (the sent archive newest first, the pending rows oldest first), both narrowed by
// the filter row's texts in SQL, so a filter searches the whole table; and
// today's sends, counted from LOG. Names come from the settings (validated)
// or from the list's own result columns (quoted); typed texts are bound.
namespace ListQuery {

enum class Kind { Pending, Sent };

// A filter row's text for one of the list's columns, as typed.
struct Filter {
    QString field;
    QString text;
};

struct Statement {
    QString sql;
    QVariantList values;
    // What orders the rows ("" when none), for a reader that has to wrap the
    // statement (SQL Server's long texts).
    QString orderBy;
};

// The rows of a list. `limit` 0 reads them all; otherwise at most `limit`
// rows after `afterKey` (none: from the first): the sent rows newest first
// (keys below it), the pending ones oldest first (keys above it).
Statement rows(const SqlDialect& dialect, const AppSettings& settings, Kind kind,
               const QList<Filter>& filters, const QVariant& afterKey = {}, int limit = 0);

// The message table's rows with these keys, whatever their status.
Statement rowsWithKeys(const SqlDialect& dialect, const AppSettings& settings,
                       const QVariantList& keys);

// How many rows the list has with no filter.
Statement count(const SqlDialect& dialect, const AppSettings& settings, Kind kind);

// Today's sends: one row per LOG row of `day` (marking by statement) or per
// row marked in place that day, each with its message text (NULL when the
// row is gone). Empty `sql` when neither can be told (in place, no date field).
Statement sendsOn(const SqlDialect& dialect, const AppSettings& settings, const QDate& day);

// A typed text as the pattern its condition binds: any position, letter case
// and the Turkish i's not counted (SQLite: a GLOB with a class per letter;
// SQL Server: a LIKE, whose case rules are the collation's).
QString pattern(const SqlDialect& dialect, const QString& typed);

}  // namespace ListQuery
