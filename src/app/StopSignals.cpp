/*
 * Turns SIGTERM, SIGINT and SIGHUP into the process stop request and a Qt signal. The handler sets
 * the request and writes a byte to a non-blocking pipe. A notifier on the owning thread drains the
 * pipe and emits received.
 */
#include "app/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "core/StopRequest.h"

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    // errno is saved and restored so the interrupted code sees it unchanged.
    const int saved = errno;
    requestProcessStop();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

void StopSignals::install() {
    // The pipe is made once; later calls only reinstall the handlers.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    install();
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        emit received();
    });
}

StopSignals::~StopSignals() = default;
