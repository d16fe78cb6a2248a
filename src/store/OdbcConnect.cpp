/*
 * openOdbcBounded starts a detached thread running connectOn, and the two share one Attempt
 * through a shared_ptr. The caller waits on the Attempt's pipe for a done byte, for the limit, or
 * for a stop request. Whichever side takes the mutex second acts on the other's state. If the
 * thread finished first, the state is Done and the caller returns its error. If the caller gave up
 * first, the state is Abandoned and the thread later removes the connection itself. The global
 * counter keeps new attempts from starting while any abandoned one is still inside the driver.
 */
#include "store/OdbcConnect.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/StopRequest.h"
#include "core/TextCatalog.h"
#include "store/Database.h"

namespace {
// Attempts given up by their caller whose driver call has not returned yet.
std::atomic<int> abandonedAttempts{0};

struct Attempt {
    enum class State { Running, Done, Abandoned };
    std::mutex mutex;
    State state = State::Running;
    QString error;
    // The pipe: the caller reads [0] and the connecting thread writes [1]. The destructor closes
    // both once neither side holds the Attempt.
    int done[2] = {-1, -1};
    QThread* caller = nullptr;

    ~Attempt() {
        for (int fd : done)
            if (fd >= 0) ::close(fd);
    }
};

void connectOn(const std::shared_ptr<Attempt>& attempt, const QString& name,
               const QString& databaseName, const QString& options) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(databaseName);
    db.setConnectOptions(options);
    // isValid is false when the QODBC driver could not be loaded, and then open is not tried.
    const bool ok = db.isValid() && db.open();
    const QString error = ok             ? QString()
                          : db.isValid() ? driverErrorText(db.lastError())
                                         : QStringLiteral("Veritabanı sürücüsü yüklenemedi: QODBC");
    // The lock is taken only after open returns, so the check for Abandoned and the caller's
    // decision cannot interleave.
    std::lock_guard lock(attempt->mutex);
    // A failed or abandoned connection is closed and removed on this thread. The caller never sees
    // it.
    if (!ok || attempt->state == Attempt::State::Abandoned) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    } else {
        // Qt lets only the thread of a connection's driver use it.
        db.driver()->moveToThread(attempt->caller);
    }
    // Nobody waits any more, so no byte is written; lowering the count lets the next attempt
    // start.
    if (attempt->state == Attempt::State::Abandoned) {
        --abandonedAttempts;
        return;
    }
    // An empty text means success to the caller, so a failure without driver text is reported as
    // "?".
    attempt->error = ok ? QString() : (error.isEmpty() ? QStringLiteral("?") : error);
    attempt->state = Attempt::State::Done;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(attempt->done[1], &byte, 1);
}
}  // namespace

QString openOdbcBounded(const QString& name, const QString& databaseName,
                        const QString& connectOptions, std::chrono::milliseconds limit) {
    // While an abandoned attempt is still inside the driver, no new one is started.
    if (abandonedAttempts.load() > 0)
        return QStringLiteral(
            "Önceki bağlantı denemesi hâlâ veritabanı sunucusunun yanıtını bekliyor; "
            "yeni deneme yapılmadı");
    auto attempt = std::make_shared<Attempt>();
    if (::pipe2(attempt->done, O_CLOEXEC) != 0)
        return QStringLiteral("Bağlantı denemesi başlatılamadı (pipe)");
    attempt->caller = QThread::currentThread();
    // The thread's copy of the shared_ptr keeps the Attempt and its pipe alive after the caller
    // returns.
    std::thread(connectOn, attempt, name, databaseName, connectOptions).detach();
    const WaitEnd end = waitForStopOrReadable(attempt->done[0], limit);
    std::lock_guard lock(attempt->mutex);
    // Checked under the lock, so a connection that completes just as the wait ends is still used
    // rather than abandoned.
    if (attempt->state == Attempt::State::Done) return attempt->error;
    attempt->state = Attempt::State::Abandoned;
    ++abandonedAttempts;
    if (end == WaitEnd::Stopped)
        return tx(u"Text.ConnectStopped", u"Durdurma isteği: veritabanı bağlantısı beklenmedi");
    return QStringLiteral("Veritabanı sunucusu %1 sn içinde bağlantıyı kabul etmedi")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}
