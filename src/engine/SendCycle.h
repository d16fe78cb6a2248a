#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "engine/ProviderStep.h"
#include "engine/UnmarkedRows.h"

class FDM;
class FormPoster;
class SendTimer;

// One run of the send cycle over the message list.
class SendCycle {
public:
    // Time of one processed row, and the part of it spent in the provider step.
    struct RowTiming {
        std::chrono::nanoseconds total;
        std::chrono::nanoseconds provider;
    };

    struct Hooks {
        std::function<bool()> sendingOn;                          // tested before every row
        SendTimer* timer = nullptr;                               // off while the rows are walked
        std::function<void(const RowTiming&)> rowDone = nullptr;  // measurements (benchmark)
    };

    SendCycle(FDM& fdm, FormPoster& poster, Hooks hooks);

    // Jobs, reload, and the row loop. Errors of the jobs and of the reload
    // are not caught here; those of the row loop are shown and end the loop.
    // Returns the number of rows sent.
    int LBAktarClick();

    // Pause after every processed row; the program always waits 500 ms,
    // tests and the benchmark shorten it.
    void setRowWait(std::chrono::milliseconds wait) { rowWait_ = wait; }
    void setRowDone(std::function<void(const RowTiming&)> hook) {
        hooks_.rowDone = std::move(hook);
    }

    // Keys of rows whose message is out but whose mark failed: they are never
    // sent again while the program runs, only their mark is retried.
    // They are kept in a file beside the settings too, so a restart does not
    // send them again either.
    QList<QString> sentNotMarked() const {
        return unmarked_ ? unmarked_->keys() : QList<QString>();
    }

private:
    struct Tally;

    int rowLoop();
    void checkReady() const;
    bool sendRow(RowContext& row, ProviderStep step, const QString& key, Tally& tally);
    bool markSent(const StepAnswer& answer, const RowContext& row, const QString& key);
    QList<int> walkOrder() const;
    void retryMark(const QString& key, const QString& rowId);
    void reportKeyless(const RowContext& row);
    bool stopping() const;
    void pause() const;

    FDM& fdm_;
    FormPoster& poster_;
    Hooks hooks_;
    std::chrono::milliseconds rowWait_{500};
    UnmarkedRows& unmarked();
    void remember(const QString& key, const StepAnswer& answer);
    void forget(const QString& key);

    std::optional<UnmarkedRows> unmarked_;  // made once the connection is known
    QSet<QString> keylessReported_;
    QSet<QString> refused_;  // keys the provider refused at the last cycle
};
