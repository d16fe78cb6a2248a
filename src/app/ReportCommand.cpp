#include "app/Commands.h"
#include "core/Errors.h"
#include "engine/DeliveryReport.h"
#include "store/DataModule.h"
#include "store/SchemaSetup.h"

// `telvora --report [--days N]`: the delivery report up to today, for
// servers without a window. Reads only.
int runReport(const Options& options) {
    CommandSetup setup(options);
    if (!setup.settingsFileFound()) return 1;
    DataModule fdm(setup.iniPath);
    fdm.settings() = setup.settings;
    const QDate today = QDate::currentDate();
    try {
        const DeliveryReport report =
            buildDeliveryReport(fdm, today.addDays(1 - options.reportDays), today);
        std::fputs(reportText(report).toUtf8().constData(), stdout);
        // Said after the table, so a slow first answer is explained, not hidden.
        const bool marksWithLog = !fdm.settings().updateTableName.isEmpty();
        if (const QString note = missingLogIndexNote(fdm.db, marksWithLog); !note.isEmpty())
            writeLine(stderr, note);
        return 0;
    } catch (const std::exception& e) {
        writeLine(stderr, QStringLiteral("✘ the report could not be made: %1").arg(errorText(e)));
        return 1;
    }
}
