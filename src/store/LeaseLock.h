#pragma once

#include <QString>
#include <chrono>
#include <memory>

class Database;
class QTimer;

// One dispatcher per message table on a database that offers no lock of its
// own: a row in `TELVORA_LEASE` names the holder (a token of this process,
// its host and process id) and an expiry in the database's own clock, so
// machines whose clocks disagree still agree on it. The holder renews it at
// every tick, before every row, and every minute its thread spends waiting
// for the next tick; another takes it over once it has expired. Stopping deletes it, so a clean
// stop frees the table at once.
class LeaseLock {
public:
    static constexpr std::chrono::seconds kDefaultTerm{600};

    explicit LeaseLock(Database& db, std::chrono::seconds term = kDefaultTerm);
    ~LeaseLock();
    LeaseLock(const LeaseLock&) = delete;
    LeaseLock& operator=(const LeaseLock&) = delete;

    // True when this process holds the lease for `table` (renewed now),
    // taking it when it is free or expired; otherwise `holder` names the
    // holder. Raises when the lease table cannot be used.
    bool acquire(const QString& table, QString* holder);
    // Before each row: renews the lease and says whether it is still this
    // process's by the database's clock. A holder that was frozen past its
    // expiry while another took over gets false and must stop sending.
    bool stillHeld();
    bool holding() const { return !resource_.isEmpty(); }
    void release();

private:
    bool renew();
    bool take();
    QString holderOf();
    void keepRenewing();

    Database& db_;
    std::chrono::seconds term_;
    QString token_;
    QString resource_;  // the table the lease is held for; empty when none
    std::unique_ptr<QTimer> renewal_;
};
