/*
 * Implements --release. It reads the ledger entry for the key in the configured table, refuses
 * with exit 1 when there is no entry or it is not Held, and otherwise asks the ledger to release
 * it. Each outcome is one line: standard output on success, standard error otherwise.
 */
#include "app/Commands.h"
#include "core/Errors.h"
#include "store/DataModule.h"
#include "store/DeliveryLedger.h"
#include "store/DispatcherLock.h"

// `telvora --release KEY`: a held row goes out again at the next cycle of the
// running dispatcher, which reads the ledger anew at every cycle.
int runRelease(const Options& options) {
    CommandSetup setup(options);
    if (!setup.settingsFileFound()) return 1;
    DataModule fdm(setup.iniPath);
    fdm.settings() = setup.settings;
    const QString& key = options.releaseKey;
    // The ledger is keyed by the table's identity, while the messages show the plain table name
    // from the settings.
    const QString table = tableIdentity(setup.settings.tableName);
    try {
        DeliveryLedger ledger(fdm.db);
        const std::optional<DeliveryEntry> entry = ledger.entry(table, key);
        if (!entry) {
            writeLine(stderr, QStringLiteral("✘ row %1 of %2 has no entry in the delivery ledger: "
                                             "it is not held")
                                  .arg(key, setup.settings.tableName));
            return 1;
        }
        if (entry->state != DeliveryEntry::State::Held) {
            writeLine(stderr, QStringLiteral("✘ row %1 is not held: %2")
                                  .arg(key, DeliveryLedger::stateText(entry->state).text()));
            return 1;
        }
        // A false result means the entry changed between the read above and the release, so the
        // earlier Held check alone is not enough.
        if (!ledger.release(table, key)) {
            writeLine(stderr, QStringLiteral("✘ row %1 changed meanwhile; look again").arg(key));
            return 1;
        }
        // Attempts and last error come from the entry read before the release, so they describe
        // the row as it was held.
        writeLine(stdout, QStringLiteral("✔ row %1 released: it is sent again at the next cycle "
                                         "(it had %2 attempts; last error: %3)")
                              .arg(key)
                              .arg(entry->attempts)
                              .arg(entry->lastError));
        return 0;
    } catch (const std::exception& e) {
        // Any exception from opening or querying the ledger ends here with exit 1.
        writeLine(
            stderr,
            QStringLiteral("✘ the delivery ledger could not be changed: %1").arg(errorText(e)));
        return 1;
    }
}
