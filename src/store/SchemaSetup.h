#pragma once

#include <QString>

class Database;

// Brings the schema up to date at every start. The table block and the view
// steps swallow their errors; the first failing column or default step raises
// and ends the set-up. `tablesCreated` is the start-up value of
// "Tablolar Yaratıldı"; "0" creates the tables and sets the key to "1".
void runSchemaSetup(Database& db, const QString& iniPath, const QString& tablesCreated);
