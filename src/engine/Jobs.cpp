#include "engine/Jobs.h"

#include "store/FDM.h"

void RunSmsJobs(FDM& fdm) {
    Dataset& jobs = fdm.tSMSJOBS;
    if (!jobs.isOpen()) jobs.open();
    for (jobs.first(); !jobs.eof(); jobs.next()) {
        if (jobs.asInteger(QStringLiteral("AKTIF")) == 0) continue;
        fdm.DB.execute(jobs.asString(QStringLiteral("SELECTSQL")));
        fdm.DB.execute(jobs.asString(QStringLiteral("UPDATESQL")));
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
