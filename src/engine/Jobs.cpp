#include "engine/Jobs.h"

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "store/FDM.h"

namespace {
// A job's text runs as SQL Server runs a batch, several statements and
// comments included. An empty text is a statement that does nothing there;
// drivers that refuse an empty text are not asked.
void executeJobStatement(FDM& fdm, const QString& sql) {
    if (!sql.trimmed().isEmpty()) fdm.DB.executeBatch(sql);
}
}  // namespace

void RunSmsJobs(FDM& fdm) {
    Dataset& jobs = fdm.tSMSJOBS;
    if (!jobs.isOpen()) jobs.open();
    for (jobs.first(); !jobs.eof(); jobs.next()) {
        if (jobs.asInteger(QStringLiteral("AKTIF")) == 0) continue;
        // The error still ends the tick; it names the job to mend.
        try {
            executeJobStatement(fdm, jobs.asString(QStringLiteral("SELECTSQL")));
            executeJobStatement(fdm, jobs.asString(QStringLiteral("UPDATESQL")));
        } catch (const EException& e) {
            RaiseError(tx(u"Text.JobFailed", u"SMS görevi \"%1\": %2")
                           .arg(jobs.asString(QStringLiteral("GOREVADI")), e.message()));
        }
    }
}

QString currentJobId(FDM& fdm) {
    Dataset& jobs = fdm.tSMSJOBS;
    if (!jobs.isOpen() || jobs.recordCount() == 0) return {};
    return jobs.asString(QStringLiteral("JOBID"));
}

QString jobTestStatement(const QString& selectSql) {
    const qsizetype at = selectSql.indexOf(QStringLiteral("SELECT "));
    return at < 0 ? selectSql : selectSql.mid(at);
}

void testJobStatement(FDM& fdm, const QString& selectSql) {
    if (selectSql.isEmpty()) return;
    fdm.q.close();
    fdm.q.setCommandText(jobTestStatement(selectSql));
    fdm.q.open();
}
