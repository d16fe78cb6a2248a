#pragma once

#include <QString>

class FDM;
class FormPoster;

// What the provider step of one row works with.
struct RowContext {
    FDM& fdm;
    FormPoster& poster;
    QString jobId;  // JOBID of the jobs list's current row
    QString phone;
    QString text;
};

using ProviderStep = void (*)(RowContext&);

// The step for a provider selector: "1", "2", "3", "DataPort" exactly, TTMesaj
// in any letter case; nullptr for a selector that names no provider.
ProviderStep providerStepFor(const QString& selector);

// The TTMesaj send of the cycle: sends and stores the answer columns of the row.
void SendTTMesaj(RowContext& row);
