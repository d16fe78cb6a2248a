/*
 * Reads this process's /proc status and returns its current resident memory (VmRSS) and peak
 * (VmHWM) in MiB, each 0 if unreadable.
 */
#pragma once

#include <QFile>
#include <utility>

// Current and peak resident memory in MiB, from /proc.
inline std::pair<double, double> memoryMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            const auto kb = [&] {
                // mid(6) skips the tag, and the kB count over 1024 gives MiB: "VmRSS:   20480 kB"
                // yields 20.0.
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            };
            if (line.startsWith("VmRSS:")) rss = kb();
            if (line.startsWith("VmHWM:")) hwm = kb();
        }
    }
    return {rss, hwm};
}
