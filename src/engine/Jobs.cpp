#include "engine/Jobs.h"

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "store/DataModule.h"

namespace {
// A job's text runs as SQL Server runs a batch, several statements and
// comments included. An empty text is a statement that does nothing there;
// drivers that refuse an empty text are not asked.
void executeJobStatement(DataModule& fdm, const QString& sql) {
    if (!sql.trimmed().isEmpty()) fdm.db.executeBatch(sql);
}
}  // namespace

void RunSmsJobs(DataModule& fdm) {
    Dataset& jobs = fdm.jobs;
    if (!jobs.isOpen()) jobs.open();
    for (jobs.first(); !jobs.eof(); jobs.next()) {
        if (jobs.asInteger(QStringLiteral("AKTIF")) == 0) continue;
        // The error still ends the tick; it names the job to mend.
        try {
            executeJobStatement(fdm, jobs.asString(QStringLiteral("SELECTSQL")));
            executeJobStatement(fdm, jobs.asString(QStringLiteral("UPDATESQL")));
        } catch (const OperatorError& e) {
            raiseError(tx(u"Text.JobFailed", u"SMS görevi \"%1\": %2")
                           .arg(jobs.asString(QStringLiteral("GOREVADI")), e.message()));
        }
    }
}

QString currentJobId(DataModule& fdm) {
    Dataset& jobs = fdm.jobs;
    if (!jobs.isOpen() || jobs.recordCount() == 0) return {};
    return jobs.asString(QStringLiteral("JOBID"));
}

QString jobTestStatement(const QString& selectSql) {
    const qsizetype at = selectSql.indexOf(QStringLiteral("SELECT "));
    return at < 0 ? selectSql : selectSql.mid(at);
}

void testJobStatement(DataModule& fdm, const QString& selectSql) {
    if (selectSql.isEmpty()) return;
    fdm.preview.close();
    fdm.preview.setCommandText(jobTestStatement(selectSql));
    fdm.preview.open();
}
