#pragma once

#include <QString>
#include <QStringList>

class Database;

// Brings the schema up to date at every start. Each object is looked for on
// its own. The table and view steps swallow their errors; a failing column
// or default step does not stop the later ones, and the set-up raises their
// errors together at its end. `tablesCreated` is the start-up value of
// "Tablolar Yaratıldı"; "0" creates the missing tables and sets the key to
// "1". The answer columns and indexes go to `messageTable`.
void runSchemaSetup(Database& db, const QString& iniPath, const QString& tablesCreated,
                    const QString& messageTable);

// The columns the column step adds to a message table that lacks them.
QStringList answerColumnNames();

// The answer columns step alone, for a column dropped while the program runs.
// Raises what failed.
void addAnswerColumns(Database& db, const QString& messageTable);

// True when LOG has an index led by KAYITNO, which the delivery report finds
// a sent row's LOG row by; a probe that fails says no.
bool hasLogIndex(Database& db);

// For a LOG without that index, read by the report (`marksWithLog`): what is
// missing and the statement to run; empty otherwise, and when there is no LOG.
QString missingLogIndexNote(Database& db, bool marksWithLog);
