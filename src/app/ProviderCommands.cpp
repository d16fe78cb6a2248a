/*
 * Implements --credit and --send-test, which talk to the provider chosen in the settings. Both
 * build a CommandSetup and stop with refusal's reason when something needed is missing. Any thrown
 * exception becomes one line on standard error and exit 1. runSendTest calls the provider step
 * directly on a RowContext made from the command line, then prints the answer fields the send
 * cycle would keep and the text's part count.
 */
#include "app/Commands.h"
#include "core/Errors.h"
#include "core/SmsParts.h"
#include "engine/ProviderStep.h"
#include "engine/Texts.h"
#include "gateways/HttpPost.h"
#include "gateways/ProviderCredit.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
// Why the provider cannot be asked at all; empty when it can.
QString refusal(const CommandSetup& setup) {
    const AppSettings& s = setup.settings;
    // The first reason found wins: a missing file, then missing credentials, then an unknown
    // provider selector.
    if (!setup.iniExists) return setup.iniPath + QStringLiteral(": no such file");
    if (s.userName.isEmpty() || s.password.isEmpty()) return Texts::kCredentialsMissing.text();
    if (!providerStepFor(s.providerSelector)) return Texts::unknownProvider(s.providerSelector);
    return {};
}

int fail(const QString& text) {
    writeLine(stderr, text);
    return 1;
}

// What the send cycle would store from the answer, one line each.
QStringList answerLines(const StepAnswer& answer) {
    QStringList lines;
    // Columns with empty values are skipped and the rest keep the answer's order.
    for (const auto& [column, value] : answer.columns)
        if (!value.isEmpty()) lines << QStringLiteral("  %1: %2").arg(column, value);
    // A null result is left out, but an empty, non-null one still prints its label with nothing
    // after it.
    if (!answer.deliveryResult.isNull())
        lines << QStringLiteral("  OPERATORSMSRESULT: ") + answer.deliveryResult;
    if (lines.isEmpty())
        lines << QStringLiteral("  (nothing of the answer is kept for this provider)");
    return lines;
}

// What the text costs: "  parts: 2 (UCS-2, 75 UTF-16 code units)".
QString partsLine(const QString& iniPath, const QString& text) {
    // Read straight from the file, and only the value "1" turns the shift on; any other value, or
    // none, counts parts without it.
    const bool shift = readSetting(iniPath, Keys::TurkishShift) == u"1";
    const SmsParts p = countSmsParts(text, shift);
    const QString unit = p.encoding == SmsEncoding::Ucs2 ? QStringLiteral("UTF-16 code units")
                                                         : QStringLiteral("septets");
    return QStringLiteral("  parts: %1 (%2, %3 %4)")
        .arg(p.parts)
        .arg(smsEncodingName(p.encoding))
        .arg(p.units)
        .arg(unit);
}
}  // namespace

int runCredit(const Options& options) {
    CommandSetup setup(options);
    if (const QString why = refusal(setup); !why.isEmpty()) return fail(why);
    const ProviderService service = providerServiceFor(setup.settings);
    // A provider without a credit operation is a failure with exit 1, not an empty answer.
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
    // The step only talks to the provider; the database is never opened.
    DataModule fdm(setup.iniPath);
    fdm.settings() = setup.settings;
    FormPoster poster;
    RowContext row{fdm, poster, QString(), options.testPhone, options.testText, QString()};
    try {
        const StepAnswer answer = providerStepFor(setup.settings.providerSelector)(row);
        // This line is reached only when the step returned without throwing, so a provider refusal
        // never prints "sent".
        writeLine(stdout, QStringLiteral("✔ sent to %1 through %2").arg(options.testPhone, name));
        writeLine(stdout, partsLine(setup.iniPath, options.testText));
        for (const QString& line : answerLines(answer)) writeLine(stdout, line);
        return 0;
    } catch (const std::exception& e) {
        return fail(QStringLiteral("✘ not sent: %1").arg(errorText(e)));
    }
}
