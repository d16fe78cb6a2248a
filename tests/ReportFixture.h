#pragma once

#include <QDate>
#include <QString>
#include <memory>

#include "StoreFixture.h"
#include "engine/DeliveryReport.h"

// A database for the delivery report: TTMesaj's result texts, the Turkish
// shift as given, and helpers that add message rows, LOG rows and ledger
// entries as the send cycle leaves them.
struct ReportFixture {
    StoreFixture store;
    std::unique_ptr<DataModule> fdm;

    explicit ReportFixture(const QString& turkishShift = QStringLiteral("0"));

    // A message row; `log`: the LOG row's day as the mark writes it, or none.
    // Rows come in key order: the table's identity gives `id` on both databases.
    void row(int id, int status, const QString& date, const QString& text, const QString& result,
             const QString& log = {});
    // A LOG row under a record number: the mark's, or the front office's own.
    void logRow(int id, const QString& day, const QString& action = QStringLiteral("SMSGONDER")) {
        logRow(QString::number(id), day, action);
    }
    // The same under a record number written as `key`.
    void logRow(const QString& key, const QString& day,
                const QString& action = QStringLiteral("SMSGONDER"));
    void ledger(int id, const char* state, const QString& lastAttempt = {}, int attempts = 1);

    DeliveryReport report(const QDate& from, const QDate& to) {
        return buildDeliveryReport(*fdm, from, to);
    }
};
