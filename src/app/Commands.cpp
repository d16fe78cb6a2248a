/*
 * Runs the one-shot commands and holds what they share. runCommand switches on the parsed command:
 * most cases go to their own run function, while version and help are printed here, both with exit
 * 0. Each run function starts from a CommandSetup, which finds the settings path, warns about a
 * foreign owner, and loads the settings and service addresses, with its CommandPanel sending
 * lower-layer messages to standard error. All output goes through writeLine, one UTF-8 line at a
 * time.
 */
#include "app/Commands.h"

#include <QFileInfo>

#include "app/ForeignOwner.h"
#include "core/Errors.h"
#include "gateways/GatewayRegistry.h"

namespace {
const char kHelp[] = R"(Telvora sends the pending rows of a message table as SMS through the
provider chosen in the settings.

  telvora                        the dispatcher (the operator window)
  telvora --headless             the dispatcher without a window (a service)
  telvora --headless --once      start-up and one tick, then exit

  telvora --check                check the settings, database and provider account
  telvora --credit               print the account's credit (a number) and exit
  telvora --send-test PHONE TEXT send one message now; nothing is stored
  telvora --release KEY          send a held row again (see docs/reliability.md)
  telvora --report [--days N]    rows sent, delivered, not delivered, waiting, refused or
                                 held, and parts, per day for the last N days (30)

  --settings PATH   the settings file (default: Telvora.Ini beside the program when
                    that folder is writable, otherwise ~/.config/telvora/Telvora.Ini)
  --version         print the version
  --help            print this help

Exit status: 0 success; 1 an error (--once: the tick, a command: a failed check or
the provider's refusal, --release: no held row of that key); 2 a bad command line, or --headless without the provider's
user name and password. See telvora(1).
)";
}  // namespace

void writeLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // The flush after every line sends each line out at once, so lines on standard output and
    // standard error keep their order in a shared log.
    std::fflush(stream);
}

void CommandPanel::showMessage(const QString& text) {
    // Messages and errors both raise the same count, so reported() says how many lines lower
    // layers printed, of either kind.
    ++reported_;
    writeLine(stderr, text);
}

void CommandPanel::showError(const QString& text) {
    ++reported_;
    writeLine(stderr, standardErrorText(text));
}

CommandSetup::CommandSetup(const Options& options)
    : iniPath(settingsFile(options)), iniExists(QFileInfo(iniPath).isFile()) {
    // The panel and its scope are members built before this body runs, so anything the settings
    // load reports already reaches standard error, after this note.
    if (const QString note = foreignOwnerNote(iniPath); !note.isEmpty()) writeLine(stderr, note);
    loadStartupSettings(settings, iniPath);
    loadServiceAddresses(iniPath);
}

bool CommandSetup::settingsFileFound() const {
    // Only the missing case prints anything; the caller picks the exit status.
    if (!iniExists) writeLine(stderr, iniPath + QStringLiteral(": no such file"));
    return iniExists;
}

int runCommand(const Options& options) {
    switch (options.command) {
        case Options::Command::Check:
            return runCheck(options);
        case Options::Command::Credit:
            return runCredit(options);
        case Options::Command::SendTest:
            return runSendTest(options);
        case Options::Command::Release:
            return runRelease(options);
        case Options::Command::Report:
            return runReport(options);
        case Options::Command::Version:
            writeLine(stdout, QStringLiteral("telvora " TELVORA_VERSION));
            return 0;
        case Options::Command::Help:
            // writeLine adds its own newline after the extra one, so a blank line separates the
            // usage from kHelp; fputs adds nothing, and kHelp already ends with a newline.
            writeLine(stdout, usageText() + u'\n');
            std::fputs(kHelp, stdout);
            return 0;
        // Run is the dispatcher, not a one-shot command, so it falls out of the switch and gets 2,
        // as does any value no case names.
        case Options::Command::Run:
            break;
    }
    return 2;
}
