#include "settings/IniCache.h"

#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <chrono>
#include <mutex>
#include <optional>

namespace {
struct Signature {
    qint64 size, modified, changed, inode, device;
    bool operator==(const Signature&) const = default;
};

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::optional<Signature> signatureOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Signature{qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
                     qint64(st.st_ino), qint64(st.st_dev)};
}

// A change made later than this after the last one is sure to move the times.
constexpr qint64 kStillNs = 1000000000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Entry {
    Signature signature;
    IniFile ini;
};

std::mutex mutex;
QHash<QString, Entry> entries;
}  // namespace

IniFile loadCachedIni(const QString& path) {
    const std::optional<Signature> before = signatureOf(path);
    if (before) {
        std::lock_guard lock(mutex);
        const auto it = entries.constFind(path);
        if (it != entries.cend() && it->signature == *before) return it->ini;
    }
    IniFile ini = IniFile::load(path);
    const std::optional<Signature> after = signatureOf(path);
    std::lock_guard lock(mutex);
    // Kept only when nothing moved while it was read and the file has been still.
    if (before && after == before && nowNs() - before->changed > kStillNs)
        entries.insert(path, Entry{*before, ini});
    else
        entries.remove(path);
    return ini;
}
