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
// every tick and, while it holds it, every minute its thread spends between
// rows or waiting for the next tick; another takes it over once it has
// expired. Stopping deletes it, so a clean stop frees the table at once.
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
