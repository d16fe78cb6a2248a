/*
 * Builds a warning for a process running with effective uid 0 on a settings file that another user
 * owns, naming that owner by user name, or by uid when getpwuid finds no entry.
 */
#include "app/ForeignOwner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

QString foreignOwnerNote(const QString& iniPath) {
    struct stat file {};
    // Empty when not running as root, when stat fails (for example, no such file), or when root
    // owns the file itself.
    if (::geteuid() != 0 || ::stat(QFile::encodeName(iniPath).constData(), &file) != 0 ||
        file.st_uid == 0)
        return {};
    const passwd* user = ::getpwuid(file.st_uid);
    const QString owner =
        user ? QString::fromLocal8Bit(user->pw_name) : QString::number(file.st_uid);
    return QStringLiteral(
               "Telvora root olarak çalışıyor; %1 \"%2\" kullanıcısına ait. Ayarlar, veritabanı "
               "ve kilit dosyası sahipleri ve izinleri değiştirilmeden kullanılıyor. Bu ayarlarla "
               "\"%2\" kullanıcısı olarak çalıştırın: sudo -u %2 telvora ... --settings %1")
        .arg(iniPath, owner);
}
