#include "core/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/Errors.h"
#include "core/TextCatalog.h"

namespace {
std::atomic<qint64> writeLimit{-1};

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(const QString& path, const QString& what, int error) {
    raiseError(tx(u"Text.FileNotWritten", u"%1 yazılamadı (%2): %3; eski dosya olduğu gibi duruyor")
                   .arg(path, what, reason(error)));
}

ssize_t limitedWrite(int fd, const char* data, size_t size) {
    qint64 limit = writeLimit.load();
    if (limit >= 0) {
        if (limit == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min<size_t>(size, size_t(limit));
        writeLimit.store(limit - qint64(size));
    }
    return ::write(fd, data, size);
}

// Writes everything or reports why not (a short write is retried, as the
// system may cut it; zero progress means the device is full).
int writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = limitedWrite(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        at += n;
        left -= size_t(n);
    }
    return 0;
}

// The folder's entry for the new name reaches the disk too.
void syncFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

class TempFile {
public:
    explicit TempFile(const QString& path) : target_(path) {
        name_ = QFile::encodeName(path) + ".XXXXXX";
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) fail(path, QStringLiteral("geçici dosya"), errno);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(name_.constData());
    }
    int fd() const { return fd_; }
    // Closes first: some file systems report a failed write only at close.
    void closeAndRename() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(target_, QStringLiteral("kapatma"), errno);
        if (::rename(name_.constData(), QFile::encodeName(target_).constData()) != 0)
            fail(target_, QStringLiteral("yeniden adlandırma"), errno);
        renamed_ = true;
    }

private:
    QString target_;
    QByteArray name_;
    int fd_ = -1;
    bool renamed_ = false;
};
}  // namespace

void setFileWriteLimitForTests(qint64 bytes) { writeLimit.store(bytes); }

void writeFileWhole(const QString& name, const QByteArray& bytes, mode_t newFileMode) {
    // A link stays a link: the file it names is replaced.
    const QFileInfo info(name);
    const QString path = info.isSymLink() && info.exists() ? info.canonicalFilePath() : name;
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    TempFile temp(path);
    const int fd = temp.fd();
    // Owner and mode first, so the content is never readable by more people
    // than the old file was.
    if (::fchmod(fd, exists ? (old.st_mode & 07777) : newFileMode) != 0)
        fail(path, QStringLiteral("izinler"), errno);
    if (exists && ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        fail(path, QStringLiteral("sahip"), errno);
    if (const int error = writeAll(fd, bytes)) fail(path, QStringLiteral("yazma"), error);
    if (::fsync(fd) != 0) fail(path, QStringLiteral("diske aktarma"), errno);
    struct stat written {};
    if (::fstat(fd, &written) != 0) fail(path, QStringLiteral("boyut"), errno);
    if (written.st_size != bytes.size())
        raiseError(
            tx(u"Text.FileShortWrite",
               u"%1 yazılamadı: %2 bayt yerine %3 bayt yazıldı; eski dosya olduğu gibi duruyor")
                .arg(path)
                .arg(bytes.size())
                .arg(qint64(written.st_size)));
    temp.closeAndRename();
    syncFolder(path);
}
