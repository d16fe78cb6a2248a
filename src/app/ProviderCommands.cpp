#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "app/Commands.h"
#include "core/Errors.h"
#include "engine/ProviderStep.h"
#include "engine/Texts.h"
#include "gateways/HttpPost.h"
#include "gateways/ProviderCredit.h"
#include "store/FDM.h"

namespace {
// Why the provider cannot be asked at all; empty when it can.
QString refusal(const CommandSetup& setup) {
    const AppSettings& s = setup.settings;
    if (!setup.iniExists) return setup.iniPath + QStringLiteral(": no such file");
    if (s.userName.isEmpty() || s.password.isEmpty()) return Texts::kCredentialsMissing;
    if (!providerStepFor(s.providerSelector)) return Texts::unknownProvider(s.providerSelector);
    return {};
}

int fail(const QString& text) {
    writeLine(stderr, text);
    return 1;
}

// The message table of a send test: a fresh SQLite file in a temporary folder
// stands in for the configured database, so the provider step runs exactly
// as in the send cycle while nothing reaches the real rows.
class ScratchTable {
public:
    explicit ScratchTable(CommandSetup& setup) {
        for (const SettingKey* key :
             {&Keys::TableName, &Keys::StatusField, &Keys::PhoneField, &Keys::MessageField,
              &Keys::KeyField, &Keys::DateField, &Keys::UpdateTableName, &Keys::TablesCreated})
            setup.overlay.set(*key, key->defaultValue.toString());
        setup.overlay.set(Keys::ConnectionStr,
                          QStringLiteral("Provider=SQLite;Data Source=%1;")
                              .arg(dir_.filePath(QStringLiteral("send-test.db"))));
        fdm_ = std::make_unique<FDM>(setup.iniPath);
        fdm_->DataModuleCreate();
    }

    FDM& fdm() { return *fdm_; }

    void addRow(const QString& phone, const QString& text) {
        fdm_->DB.execute(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, 0)"),
                         {phone, text});
        fdm_->tSMS.open();
        fdm_->tSMS.first();
    }

    // The answer columns as the step left them.
    QStringList answerLines() {
        if (fdm_->tSMS.state() == Dataset::State::Edit) fdm_->tSMS.post();
        QSqlQuery q = fdm_->DB.select(
            QStringLiteral("SELECT SONUC, OPERATORSMSID, OPERATORSMSRESULT FROM SMS"));
        QStringList lines;
        if (!q.next()) return lines;
        const char* labels[] = {"answer (SONUC)", "message id (OPERATORSMSID)",
                                "result (OPERATORSMSRESULT)"};
        for (int i = 0; i < 3; ++i)
            if (!q.value(i).toString().isEmpty())
                lines << QStringLiteral("  %1: %2")
                             .arg(QLatin1String(labels[i]), q.value(i).toString());
        return lines;
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<FDM> fdm_;
};
}  // namespace

int runCredit(const Options& options) {
    CommandSetup setup(options);
    if (const QString why = refusal(setup); !why.isEmpty()) return fail(why);
    const ProviderService service = providerServiceFor(setup.settings);
    if (!service.askCredit)
        return fail(QStringLiteral("the %1 service has no credit operation").arg(service.name));
    try {
        writeLine(stdout, service.askCredit(setup.settings));
        return 0;
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
}

int runSendTest(const Options& options) {
    CommandSetup setup(options);
    if (const QString why = refusal(setup); !why.isEmpty()) return fail(why);
    const QString name = providerServiceFor(setup.settings).name;
    try {
        ScratchTable scratch(setup);
        scratch.addRow(options.testPhone, options.testText);
        FormPoster poster;
        RowContext row{scratch.fdm(), poster, QString(), options.testPhone, options.testText};
        providerStepFor(setup.settings.providerSelector)(row);
        writeLine(stdout, QStringLiteral("✔ sent to %1 through %2").arg(options.testPhone, name));
        QStringList lines = scratch.answerLines();
        if (lines.isEmpty())
            lines << QStringLiteral("  (nothing of the answer is kept for this provider)");
        for (const QString& line : lines) writeLine(stdout, line);
        return 0;
    } catch (const std::exception& e) {
        return fail(QStringLiteral("✘ not sent: %1").arg(errorText(e)));
    }
}
