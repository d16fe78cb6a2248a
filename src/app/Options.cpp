#include "app/Options.h"

#include <QFileInfo>

#include "settings/AppSettings.h"

std::optional<Options> parseOptions(const QStringList& arguments, QString& error) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--headless") {
            options.headless = true;
        } else if (a == u"--once") {
            options.once = true;
        } else if (a == u"--settings" && i + 1 < arguments.size()) {
            options.settingsPath = arguments[++i];
        } else if (a.startsWith(QStringLiteral("--settings="))) {
            options.settingsPath = a.mid(11);
        } else {
            error = a == u"--settings" ? QStringLiteral("--settings needs a file path")
                                       : QStringLiteral("unknown option: %1").arg(a);
            return std::nullopt;
        }
    }
    if (options.once && !options.headless) {
        error = QStringLiteral("--once goes with --headless");
        return std::nullopt;
    }
    return options;
}

QString usageText() {
    return QStringLiteral("usage: telvora [--headless [--once]] [--settings PATH]");
}

QString iniPathFor(const Options& options) {
    return options.settingsPath.isEmpty() ? defaultIniPath()
                                          : QFileInfo(options.settingsPath).absoluteFilePath();
}
