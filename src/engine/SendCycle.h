#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "engine/DeliveryBook.h"
#include "engine/NumberScreen.h"
#include "engine/ProviderStep.h"

class DataModule;
class FormPoster;
class SendTimer;

// One run of the send cycle over the message list. Every row's delivery is
// written in the ledger (engine/DeliveryBook.h) before its request leaves.
class SendCycle {
public:
    // Time of one processed row, and the part of it spent in the provider step.
    struct RowTiming {
        std::chrono::nanoseconds total;
        std::chrono::nanoseconds provider;
    };

    struct Hooks {
        std::function<bool()> sendingOn;  // tested before every row
        SendTimer* timer = nullptr;       // off while the rows are walked
        // After each row sent and marked (the benchmark's measurements, tests).
        std::function<void(const RowTiming&)> rowDone = nullptr;
    };

    SendCycle(DataModule& fdm, FormPoster& poster, Hooks hooks);

    // Jobs, reload, and the row loop. Errors of the jobs and of the reload
    // are not caught here; those of the row loop are shown and end the loop.
    // Returns the number of rows sent.
    int sendPending();

    // Pause after every processed row but the last; the program always waits
    // 500 ms, tests and the benchmark shorten it.
    void setRowWait(std::chrono::milliseconds wait) { rowWait_ = wait; }
    void setRowDone(std::function<void(const RowTiming&)> hook) {
        hooks_.rowDone = std::move(hook);
    }
    // Told the key of a row whose provider call begins, and an empty key once
    // it has ended, however it ended (the window shows a call that waits).
    void setCallWaiting(std::function<void(const QString& key)> hook) {
        callWaiting_ = std::move(hook);
    }
    // The wall clock next tries are judged by (tests move it).
    void setWallClock(std::function<QDateTime()> clock) { wallClock_ = std::move(clock); }
    // Tested before every row with the sending switch: false ends the loop
    // (this dispatcher no longer holds the message table).
    void setStillHolds(std::function<bool()> hook) { stillHolds_ = std::move(hook); }

    // Keys of rows whose message is out but whose mark failed: never sent
    // again, only their mark is retried.
    QList<QString> sentNotMarked() const;

private:
    struct Tally;
    struct Planned {
        int row;
        DeliveryBook::Verdict verdict;
    };

    int rowLoop();
    void checkReady() const;
    QList<Planned> plan(const QString& table);
    void sayTextChanges(const QString& key, const QString& text);
    void repairColumnsAfter(const std::exception& failure);
    StepAnswer callProvider(ProviderStep step, RowContext& row, const QString& key);
    bool sendRow(RowContext& row, ProviderStep step, const Planned& planned, const QString& key,
                 Tally& tally);
    bool refuse(const QString& key, const QString& fault, bool retried, Tally& tally);
    bool markSent(const StepAnswer& answer, const RowContext& row, const QString& key);
    void retryMark(const QString& key, const QString& rowId);
    void reportHeld(const DeliveryEntry& entry);
    void reportKeyless(const RowContext& row);
    bool stopRequested() const;
    bool stopping() const;
    void pause() const;
    QString ledgerOwner() const;

    DataModule& fdm_;
    FormPoster& poster_;
    Hooks hooks_;
    std::chrono::milliseconds rowWait_{500};
    std::function<bool()> stillHolds_;
    std::function<void(const QString&)> callWaiting_;
    std::function<QDateTime()> wallClock_ = [] { return QDateTime::currentDateTime(); };
    QDateTime lastPlanned_;  // the wall clock at the last plan, to see it move back
    DeliveryBook book_;
    NumberScreen numbers_;
    bool ledgerReady_ = false;
    // Marks that failed and whose ledger entry could not be written either.
    QHash<QString, StepAnswer> unmarkedHere_;
    QSet<QString> keylessReported_;
    QSet<QString> heldReported_;
};
