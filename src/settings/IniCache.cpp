/*
 * Caches parsed settings files and judges whether one is settled enough to write. A file is known
 * by a stat signature of size, times, inode and device. loadCachedIni reuses a parse while that
 * signature matches. noteOwnWrite records the signature after this process writes, so that write
 * never counts as a change. settingsFileIsStill uses the recorded sizes to hold back one write
 * after the file was found shorter. One mutex guards all three tables.
 */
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

struct SeenSize {
    qint64 size = -1;
    bool shrank = false;
};

std::mutex mutex;
QHash<QString, Entry> entries;
QHash<QString, SeenSize> sizes;
QHash<QString, Signature> ownWrites;

void noteSize(const QString& path, const std::optional<Signature>& now) {
    SeenSize& seen = sizes[path];
    const qint64 size = now ? now->size : -1;
    // Shrank compares only with the size seen last: 120 then 80 bytes sets it, and 80 then 80
    // clears it; a missing file counts as -1.
    seen.shrank = size < seen.size;
    seen.size = size;
}
}  // namespace

void noteOwnWrite(const QString& path) {
    const std::optional<Signature> now = signatureOf(path);
    std::lock_guard lock(mutex);
    if (now) {
        ownWrites.insert(path, *now);
        sizes.insert(path, SeenSize{now->size, false});
    }
}

bool settingsFileIsStill(const QString& path) {
    const std::optional<Signature> now = signatureOf(path);
    // A file that cannot be stat'ed holds back no write.
    if (!now) return true;
    std::lock_guard lock(mutex);
    if (const auto own = ownWrites.constFind(path); own != ownWrites.cend() && *own == *now)
        return true;
    // Modified within the last second: another writer may still be at it.
    if (nowNs() - now->modified <= kStillNs) return false;
    // A file found shorter blocks one write; still at that size, it was meant so.
    const auto it = sizes.find(path);
    if (it == sizes.end() || !it->shrank) return true;
    it->shrank = false;
    return false;
}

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
    noteSize(path, after);
    // Kept only when nothing moved while it was read and the file has been still.
    if (before && after == before && nowNs() - before->changed > kStillNs)
        entries.insert(path, Entry{*before, ini});
    else
        entries.remove(path);
    return ini;
}
