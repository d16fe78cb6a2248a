#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class DataModule;
class FormPoster;

// What the provider step of one row works with.
struct RowContext {
    DataModule& fdm;
    FormPoster& poster;
    QString jobId;  // JOBID of the jobs list's current row
    QString phone;
    QString text;
    QString rowId;  // the row's fixed ID column, for TTMesaj
};

// What the provider answered for one row. The step only talks to the
// provider; the answer is written together with the mark once the message is
// out, so a database fault can never make a sent message look unsent.
struct StepAnswer {
    QList<QPair<QString, QString>> columns;  // OPERATORSMSID, SONUC
    QString deliveryResult;                  // a TTMesaj "WP:" answer; null: none
};

using ProviderStep = StepAnswer (*)(RowContext&);

// The step for a provider selector: "1", "2", "3", "DataPort" exactly, TTMesaj
// in any letter case; nullptr for a selector that names no provider.
ProviderStep providerStepFor(const QString& selector);

// The columns of the message table the step for a selector writes its
// answer to (the cycle checks them before anything goes out).
QStringList answerColumnsFor(const QString& selector);

// The TTMesaj send of the cycle.
StepAnswer SendTTMesaj(RowContext& row);
