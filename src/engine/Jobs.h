#pragma once

#include <QString>

class DataModule;

// Runs every active job of DTSMSJOBS: its selection statement, then its update
// statement, each as it stands and as one batch, in list order. The first
// error ends the run.
// Afterwards the jobs list stands on its last row.
void RunSmsJobs(DataModule& fdm);

// JOBID of the jobs list's current row as text; empty when the list has no rows.
QString currentJobId(DataModule& fdm);

// The part of a selection statement the editor's test previews: from the first
// "SELECT " on, or the whole text when it has none.
QString jobTestStatement(const QString& selectSql);

// The editor's test: opens the status query on that statement. An empty text
// does nothing.
void testJobStatement(DataModule& fdm, const QString& selectSql);
