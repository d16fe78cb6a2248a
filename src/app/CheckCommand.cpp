/*
 * Runs the `--check` command: a chain of checks, each printing one marked line, and an exit code
 * of 1 when any check failed. The order matters because later checks need earlier ones: nothing
 * runs after a failed settings file, the database checks need an open database, and the ledger,
 * lock and queue checks need the message table. The credit check needs a known provider and
 * filled-in addresses. One DataModule, built from the ini path, serves every database check, and a
 * failed flag set by every failing line decides the exit code.
 */
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "app/Commands.h"
#include "core/Errors.h"
#include "engine/Marking.h"
#include "engine/ProviderStep.h"
#include "engine/Texts.h"
#include "gateways/ProviderCredit.h"
#include "settings/Settings.h"
#include "store/ConnectionString.h"
#include "store/DataModule.h"
#include "store/DeliveryLedger.h"
#include "store/DispatcherLock.h"
#include "store/Identifiers.h"

namespace {
// The order indexes the mark symbols in report(), so Pass, Fail and Note must stay in step with
// that array; only Fail affects the exit code.
enum class Mark { Pass, Fail, Note };

// `telvora --check`: one line per check; the database is looked at, never changed.
class Check {
public:
    // The DataModule is built from the ini path, and its settings are then replaced with the ones
    // the setup already holds, so the checks use those values.
    explicit Check(CommandSetup& setup) : setup_(setup), fdm_(setup.iniPath) {
        fdm_.settings() = setup.settings;
    }

    // Apart from the settings file, a failed check does not stop the run; every later check still
    // prints its line, and the exit code comes from the failed flag at the end.
    int run() {
        if (!settingsFile()) return 1;
        account();
        // This also returns false for a SQLite file that does not exist yet, which is only a note,
        // so the database checks are skipped without a failure.
        if (database()) {
            step(QStringLiteral("database write"), [this] { return writeCheck(); });
            // The ledger, lock and queue checks all read the message table, so they run only when
            // its columns were found.
            if (step(QStringLiteral("message table"), [this] { return messageTable(); })) {
                ledgerStep();
                dispatcherLock();
                step(QStringLiteral("pending rows"), [this] { return pendingRows(); });
            }
            // The marking check does not depend on the message table passing; it runs whenever an
            // update table is named.
            if (!s().updateTableName.isEmpty())
                step(QStringLiteral("marking"), [this] { return markingTables(); });
        }
        // Short-circuiting keeps the address check from running for an unknown provider, and the
        // credit request from going to a placeholder address.
        if (provider() && addresses()) credit();
        return failed_ ? 1 : 0;
    }

private:
    const AppSettings& s() const { return setup_.settings; }

    // Once a Fail is reported, the failed flag is never cleared.
    void report(Mark mark, const QString& label, const QString& detail) {
        static const QString marks[] = {QStringLiteral("✔"), QStringLiteral("✘"),
                                        QStringLiteral("–")};
        if (mark == Mark::Fail) failed_ = true;
        writeLine(stdout, QStringLiteral("%1 %2: %3").arg(marks[int(mark)], label, detail));
    }

    // Runs one check; its error becomes the failed line. Returns whether it passed.
    bool step(const QString& label, const std::function<QString()>& body) {
        // Only std::exception is caught; its errorText becomes the detail on the failed line.
        try {
            report(Mark::Pass, label, body());
            return true;
        } catch (const std::exception& e) {
            report(Mark::Fail, label, errorText(e));
            return false;
        }
    }

    bool settingsFile() {
        const QString label = QStringLiteral("settings");
        if (!setup_.iniExists) {
            report(Mark::Fail, label, setup_.iniPath + QStringLiteral(": no such file"));
            return false;
        }
        // Any report on the setup's panel counts as the file being unreadable, and the run stops
        // there.
        if (setup_.panel.reported() > 0) {
            report(Mark::Fail, label, setup_.iniPath + QStringLiteral(": could not be read"));
            return false;
        }
        report(Mark::Pass, label, setup_.iniPath);
        return true;
    }

    // Empty credentials fail this line but do not stop the run; credit() later skips its request
    // for the same reason.
    void account() {
        const QString label = QStringLiteral("provider account");
        if (s().userName.isEmpty() || s().password.isEmpty())
            report(
                Mark::Fail, label,
                QStringLiteral("\"SMS Username\" or \"SMS Password\" is empty; nothing is sent"));
        else
            report(Mark::Pass, label, QStringLiteral("user %1, password set").arg(s().userName));
    }

    // A SQLite file that is not there yet is made at the first start; that is
    // no fault as long as its folder takes it.
    bool database() {
        const QString label = QStringLiteral("database");
        try {
            const ConnectionTarget target =
                translateConnectionString(readSetting(setup_.iniPath, Keys::ConnectionStr),
                                          QFileInfo(setup_.iniPath).absolutePath());
            const bool sqlite = target.kind == ConnectionTarget::Kind::Sqlite;
            // When the file is missing, the database is not opened and no later database check
            // runs; newDatabase decides between a note and a failure.
            if (sqlite && !QFileInfo::exists(target.databaseName)) {
                newDatabase(label, target.databaseName);
                return false;
            }
            fdm_.db.ensureOpen();
            report(Mark::Pass, label,
                   sqlite ? QStringLiteral("SQLite %1").arg(target.databaseName)
                          : QStringLiteral("%1 over ODBC").arg(fdm_.db.dialect().name()));
            return true;
        } catch (const std::exception& e) {
            report(Mark::Fail, label, errorText(e));
            return false;
        }
    }

    void newDatabase(const QString& label, const QString& file) {
        const QString folder = QFileInfo(file).absolutePath();
        // access() with W_OK checks whether the folder is writable, using the file-name encoding
        // Qt uses for local paths.
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            report(Mark::Fail, label,
                   QStringLiteral("%1 does not exist and its folder is not writable").arg(file));
        else
            report(Mark::Note, label,
                   QStringLiteral("%1 does not exist yet; the first start creates it").arg(file));
    }

    // The check the send cycle makes before its first row; a lock held by
    // another writer fails it within two seconds.
    QString writeCheck() {
        // The busy timeout is set only for SQLite, since sqliteFile() is empty otherwise; at 2000
        // ms it gives the two-second limit.
        if (!fdm_.db.sqliteFile().isEmpty())
            fdm_.db.execute(QStringLiteral("PRAGMA busy_timeout=2000"));
        checkMarkingReady(fdm_);
        return QStringLiteral("takes the marking write (rolled back)");
    }

    QString messageTable() {
        // The date column is checked only when one is configured.
        QStringList columns = {s().keyField, s().statusField, s().phoneField, s().messageField};
        if (!s().dateField.isEmpty()) columns << s().dateField;
        return selectNothing(s().tableName, columns);
    }

    // A database from before the ledger gets its table at the next start.
    void ledgerStep() {
        const QString label = QStringLiteral("delivery ledger");
        try {
            // Any error from this empty probe, not only a missing table, is taken as the ledger
            // not existing yet and becomes a note.
            fdm_.db.select(QStringLiteral("SELECT MSGKEY FROM TELVORA_DELIVERY WHERE 1=0"));
        } catch (const std::exception&) {
            report(
                Mark::Note, label,
                QStringLiteral("TELVORA_DELIVERY does not exist yet; the next start creates it"));
            return;
        }
        step(label, [this] { return deliveryLedger(); });
    }

    // Why each pending row that has an entry waits, from the ledger.
    QString deliveryLedger() {
        DeliveryLedger ledger(fdm_.db);
        // QHash order is arbitrary, so the keys are sorted for stable output; with 73 entries, 50
        // lines are printed, followed by "... and 23 more".
        const QHash<QString, DeliveryEntry> entries = ledger.entries(tableIdentity(s().tableName));
        QStringList keys = entries.keys();
        std::sort(keys.begin(), keys.end());
        QStringList lines;
        for (const QString& key : keys.mid(0, kLedgerLines)) {
            const DeliveryEntry& e = entries[key];
            QString line = QStringLiteral("    %1: %2, %3 attempt(s)")
                               .arg(key, DeliveryLedger::stateText(e.state).text())
                               .arg(e.attempts);
            // Held entries wait for --release rather than a time, so their next try is left out.
            if (e.nextTry.isValid() && e.state != DeliveryEntry::State::Held)
                line += QStringLiteral(", next try %1").arg(Texts::when(e.nextTry));
            if (!e.lastError.isEmpty()) line += QStringLiteral(", last error: ") + e.lastError;
            lines << line;
        }
        if (keys.size() > kLedgerLines)
            lines << QStringLiteral("    ... and %1 more").arg(keys.size() - kLedgerLines);
        const QString summary = entries.isEmpty() ? QStringLiteral("no row waits")
                                                  : QStringLiteral(
                                                        "%1 row(s) wait; held rows go again with "
                                                        "--release KEY")
                                                        .arg(entries.size());
        // The summary comes first, followed by one indented line per listed entry.
        return lines.isEmpty() ? summary : summary + u'\n' + lines.join(u'\n');
    }

    // Taken and given back as a tick takes it; held by a running service is no fault.
    void dispatcherLock() {
        const QString label = QStringLiteral("dispatcher lock");
        try {
            DispatcherLock lock(fdm_.db);
            QString holder;
            // A failed acquire is only a note, naming the holder or "unknown"; release runs only
            // after a successful acquire.
            if (!lock.acquire(s().tableName, &holder)) {
                report(Mark::Note, label,
                       QStringLiteral("held by another dispatcher (%1); this one would stand by")
                           .arg(holder.isEmpty() ? QStringLiteral("unknown") : holder));
                return;
            }
            lock.release();
            report(Mark::Pass, label, QStringLiteral("taken and released"));
        } catch (const std::exception& e) {
            report(Mark::Fail, label, errorText(e));
        }
    }

    // The queue read with the send cycle's own statement.
    QString pendingRows() {
        // Switching to the pending page and reopening the dataset makes it read the queue with
        // that page's statement; it is closed again after the count.
        fdm_.setListPage(DataModule::ListPage::Pending);
        fdm_.messages.close();
        fdm_.messages.open();
        const int rows = fdm_.messages.recordCount();
        fdm_.messages.close();
        QString text = QStringLiteral("%1 row(s) waiting to be sent").arg(rows);
        if (const int stray = fdm_.strayStatusCount(); stray > 0)
            text += QStringLiteral(
                        "; %1 row(s) with %2 neither 0 nor 1 (NULL or another value) "
                        "are never sent")
                        .arg(stray)
                        .arg(s().statusField);
        return text;
    }

    QString markingTables() {
        // For LOG, only the table's existence is tested, so "*" is used and no columns are named
        // in the result.
        const QString update = selectNothing(s().updateTableName, {s().keyField, s().statusField});
        selectNothing(QStringLiteral("LOG"), {QStringLiteral("*")});
        return update + QStringLiteral("; LOG");
    }

    // Asks for no row: fails when the table or a column is missing.
    QString selectNothing(const QString& table, const QStringList& columns) {
        // Table and column names are spliced into the statement text, so each one must pass as an
        // identifier first; "*" is the only exception.
        requireIdentifier(table, IdentifierRole::Table);
        for (const QString& c : columns)
            if (c != u"*") requireIdentifier(c, IdentifierRole::Field);
        fdm_.db.select(
            QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(columns.join(u','), table));
        return QStringLiteral("%1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
    }

    bool provider() {
        const QString label = QStringLiteral("provider");
        const ProviderService service = providerServiceFor(s());
        // A provider counts as known only when it has both a send step and a service name.
        if (!providerStepFor(s().providerSelector) || service.name.isEmpty()) {
            report(Mark::Fail, label, Texts::unknownProvider(s().providerSelector));
            return false;
        }
        report(Mark::Pass, label,
               QStringLiteral("%1 (SMS Firma=%2)").arg(service.name, s().providerSelector));
        return true;
    }

    // The section and key name the setting in the failure message; the value is what the ini file
    // holds for it.
    struct AddressKey {
        QString section;
        QString key;
        QString value;
    };

    // The keys holding the addresses the chosen provider is reached at.
    QList<AddressKey> providerAddresses() const {
        const QString& selector = s().providerSelector;
        const auto service = [&](const QString& name) {
            const QString section = QStringLiteral("Servis Adresleri");
            const QString key = name + QStringLiteral(" Adres");
            return AddressKey{section, key, peekSetting(setup_.iniPath, section, key)};
        };
        const auto keyed = [&](const SettingKey& k) {
            return AddressKey{k.section.toString(), k.key.toString(),
                              readSetting(setup_.iniPath, k)};
        };
        if (selector == u"1") return {service(QStringLiteral("Pelinta"))};
        if (selector == u"2") {
            // Any value other than "0" for the new-version key selects FastApi; otherwise the WSDL
            // flag picks between the WSDL key and the URL key.
            if (readSetting(setup_.iniPath, Keys::FastSmsNewVersion) != u"0")
                return {service(QStringLiteral("FastApi"))};
            return {keyed(readSetting(setup_.iniPath, Keys::FastSmsUseWsdl) == u"1"
                              ? Keys::FastSmsWsdlAddress
                              : Keys::FastSmsUrlAddress)};
        }
        if (selector == u"3") return {keyed(Keys::PostUrl)};
        if (selector == u"DataPort")
            return {service(QStringLiteral("DataportMessage")),
                    service(QStringLiteral("DataportReport"))};
        // Only TTMesaj is matched without regard to case; an unknown selector yields no keys, so
        // addresses() passes with nothing to check.
        if (selector.compare(u"TTMesaj", Qt::CaseInsensitive) == 0)
            return {service(QStringLiteral("TTMesaj"))};
        return {};
    }

    // The built-in addresses are reserved ".example" names: one left in place
    // is a key to fill in, not a network fault.
    bool addresses() {
        bool filled = true;
        for (const AddressKey& a : providerAddresses()) {
            const QString host = QUrl(a.value).host();
            if (!a.value.isEmpty() && !host.endsWith(QStringLiteral(".example"))) continue;
            filled = false;
            report(Mark::Fail, QStringLiteral("provider address"),
                   QStringLiteral("fill in \"%1\" in section [%2] with the provider's address "
                                  "(%3)")
                       .arg(a.key, a.section,
                            a.value.isEmpty()
                                ? QStringLiteral("empty: the built-in one is a placeholder")
                                : QStringLiteral("%1 is a placeholder").arg(a.value)));
        }
        return filled;
    }

    void credit() {
        const QString label = QStringLiteral("credit");
        const ProviderService service = providerServiceFor(s());
        // A service without a credit operation gets a note instead of a request.
        if (!service.askCredit) {
            report(Mark::Note, label,
                   QStringLiteral("the %1 service has no credit operation; the account is not "
                                  "checked (try --send-test)")
                       .arg(service.name));
            return;
        }
        if (s().userName.isEmpty() || s().password.isEmpty()) return;
        // A failed credit request, for example one that throws, becomes a failed line through
        // step().
        step(label, [&] {
            return QStringLiteral("%1 (%2)").arg(service.askCredit(s()), service.creditOperation);
        });
    }

    static constexpr qsizetype kLedgerLines = 50;

    CommandSetup& setup_;
    DataModule fdm_;
    bool failed_ = false;
};
}  // namespace

// The setup outlives the check, which holds a reference to it and to its panel.
int runCheck(const Options& options) {
    CommandSetup setup(options);
    return Check(setup).run();
}
