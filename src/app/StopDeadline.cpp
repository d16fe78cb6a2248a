/*
 * A watcher thread waits on the process stop descriptor and on a pipe of its own. After a stop
 * request it gives the orderly stop `grace` milliseconds, then writes a message to standard error
 * and ends the process with _exit. The destructor writes to the pipe, which ends the wait at
 * either stage, and then joins the thread.
 */
#include "app/StopDeadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>

#include "core/StopRequest.h"

namespace {
// Waits until `fd` is readable or `timeoutMs` has passed (-1: no limit).
bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}
}  // namespace

StopDeadline::StopDeadline(std::chrono::milliseconds grace) {
    // Without the pipe no thread starts, and the destructor finds nothing to join or close.
    if (::pipe2(done_, O_CLOEXEC) != 0) return;  // no deadline; the orderly stop alone
    thread_ = std::thread([this, grace] { watch(grace); });
}

StopDeadline::~StopDeadline() {
    if (done_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(done_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : done_)
        if (fd >= 0) ::close(fd);
}

void StopDeadline::watch(std::chrono::milliseconds grace) {
    pollfd waits[2] = {{processStopFd(), POLLIN, 0}, {done_[0], POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(waits, 2, -1);
    } while (ready < 0 && errno == EINTR);
    // Gives up when the destructor woke it first, or when the stop descriptor turned readable with
    // no stop requested.
    if (ready <= 0 || (waits[1].revents & POLLIN) || !processStopRequested()) return;
    if (readable(done_[0], int(grace.count()))) return;
    const QByteArray text =
        QByteArrayLiteral("Durdurma isteği ") + QByteArray::number(grace.count() / 1000) +
        QByteArrayLiteral(
            " sn içinde bitmedi: veritabanı yanıt vermiyor; süreç sonlandırılıyor.\n");
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
    ::_exit(0);
}
