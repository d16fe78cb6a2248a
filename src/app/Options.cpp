/*
 * Turns the argument list into Options in one pass, then checks how the options combine.
 * Dispatcher flags, --settings and --days set fields as they appear. A command word is looked up
 * in kCommands, and --release and --send-test take their operands straight after it. A second
 * command word is only noted during the pass and reported later by combinationError, which --help
 * and --version skip. settingsFile makes the chosen path absolute or falls back to defaultIniPath.
 */
#include "app/Options.h"

#include <QFileInfo>

#include "settings/Locations.h"

namespace {
using Command = Options::Command;

struct CommandOption {
    const char16_t* name;
    Command command;
};

// Names must match exactly, and --help and -h give the same command; a form such as --check=x is
// an unknown option.
constexpr CommandOption kCommands[] = {
    {u"--check", Command::Check},        {u"--credit", Command::Credit},
    {u"--send-test", Command::SendTest}, {u"--release", Command::Release},
    {u"--report", Command::Report},      {u"--version", Command::Version},
    {u"--help", Command::Help},          {u"-h", Command::Help},
};

std::optional<Command> commandOption(const QString& a) {
    for (const CommandOption& c : kCommands)
        if (a == QStringView(c.name)) return c.command;
    return std::nullopt;
}

// A command runs alone: with no dispatcher option and no other command.
QString combinationError(const Options& options, bool twoCommands) {
    // Checks run in this order and only the first problem is returned: "--check --once" gets the
    // command message, not "--once goes with --headless".
    if (twoCommands)
        return QStringLiteral(
            "give only one of --check, --credit, --send-test, --release, --report");
    if (options.command != Command::Run && (options.headless || options.once))
        return QStringLiteral("--headless and --once do not go with a command");
    if (options.once && !options.headless) return QStringLiteral("--once goes with --headless");
    if (options.daysGiven && options.command != Command::Report)
        return QStringLiteral("--days goes with --report");
    return {};
}
}  // namespace

std::optional<Options> parseOptions(const QStringList& arguments, QString& error) {
    Options options;
    bool twoCommands = false;
    // Index 0 is the program name and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--headless") {
            options.headless = true;
        } else if (a == u"--once") {
            options.once = true;
        } else if (a == u"--settings" && i + 1 < arguments.size()) {
            options.settingsPath = arguments[++i];
        } else if (a.startsWith(QStringLiteral("--settings="))) {
            // 11 is the length of "--settings=", so "--settings=a.ini" gives "a.ini"; an empty
            // value leaves the default place in use.
            options.settingsPath = a.mid(11);
        } else if (a == u"--days") {
            bool ok = false;
            // The next argument is always taken: "--days x" fails toInt, and "--days 0" parses but
            // fails the 1–3660 range.
            options.reportDays = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : 0;
            options.daysGiven = true;
            if (!ok || options.reportDays < 1 || options.reportDays > 3660) {
                error = QStringLiteral("--days needs a number of days from 1 to 3660");
                return std::nullopt;
            }
        } else if (const auto command = commandOption(a)) {
            // Any earlier command word counts, including the same one repeated, as in "--check
            // --check".
            twoCommands = twoCommands || options.command != Command::Run;
            options.command = *command;
            if (*command == Command::Release) {
                // The next argument becomes the key even if it starts with "--"; only a missing or
                // empty one is refused.
                if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                    error = QStringLiteral("--release needs the key of a held row");
                    return std::nullopt;
                }
                options.releaseKey = arguments[++i];
                continue;
            }
            if (*command != Command::SendTest) continue;
            // Two more arguments must follow: with "--send-test 555" alone, i + 2 equals the size,
            // so it fails.
            if (i + 2 >= arguments.size()) {
                error = QStringLiteral("--send-test needs a phone number and a text");
                return std::nullopt;
            }
            options.testPhone = arguments[++i];
            options.testText = arguments[++i];
        } else {
            error = a == u"--settings" ? QStringLiteral("--settings needs a file path")
                                       : QStringLiteral("unknown option: %1").arg(a);
            return std::nullopt;
        }
    }
    // --help and --version answer whatever else was given.
    if (options.command == Command::Help || options.command == Command::Version) return options;
    error = combinationError(options, twoCommands);
    if (!error.isEmpty()) return std::nullopt;
    return options;
}

QString usageText() {
    return QStringLiteral(
        "usage: telvora [--headless [--once]] [--settings PATH]\n"
        "       telvora --check | --credit | --send-test PHONE TEXT | --release KEY |\n"
        "               --report [--days N]\n"
        "               [--settings PATH]\n"
        "       telvora --version | --help");
}

QString settingsFile(const Options& options) {
    // A relative path is resolved against the current directory at the time of the call.
    return options.settingsPath.isEmpty() ? defaultIniPath()
                                          : QFileInfo(options.settingsPath).absoluteFilePath();
}
