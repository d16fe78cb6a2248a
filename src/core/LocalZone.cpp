/*
 * Sets TZ at most once per process; a leading ':' makes glibc read the zone from that file, and
 * tzset applies it at once.
 */
#include "core/LocalZone.h"

#include <QFile>
#include <ctime>

void pinLocalZone() {
    static const bool done = [] {
        if (qEnvironmentVariableIsSet("TZ") || !QFile::exists(QStringLiteral("/etc/localtime")))
            return false;
        qputenv("TZ", ":/etc/localtime");
        tzset();
        return true;
    }();
    (void)done;
}
