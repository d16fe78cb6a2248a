/*
 * Chooses where the settings file and the language files live. settingsPathFor keeps the settings
 * file beside the executable when keepsSettings accepts that folder, else under the configuration
 * home; defaultIniPath feeds it the running program's folders and creates a missing folder.
 * Language files are looked up folder by folder, the first hit winning.
 */
#include "settings/Locations.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kIniName = QStringLiteral("Telvora.Ini");

// Root could write into /usr/bin, but settings never belong there.
bool keepsSettings(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    // The path is cleaned first, so "/usr/../opt" becomes "/opt" and may pass while "/usr/lib/.."
    // is still refused; "/usrx" is not under /usr.
    if (clean == u"/usr" || clean.startsWith(QStringLiteral("/usr/"))) return false;
    return ::access(QFile::encodeName(clean).constData(), W_OK) == 0;
}
}  // namespace

QString settingsPathFor(const QString& executableDir, const QString& configHome) {
    if (keepsSettings(executableDir)) return QDir(executableDir).filePath(kIniName);
    return QDir(configHome).filePath(QStringLiteral("telvora/") + kIniName);
}

QString defaultIniPath() {
    const QString path =
        settingsPathFor(QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString folder = QFileInfo(path).absolutePath();
    // Only a folder this call created is given owner-only permissions; an existing one is left as
    // it is.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList languageFolders() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Lang")),
            QStringLiteral(TELVORA_DATA_DIR "/Lang")};
}

QString languageFilePath(const QString& language) {
    for (const QString& folder : languageFolders()) {
        const QString path = QDir(folder).filePath(language + QStringLiteral(".lng"));
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}
