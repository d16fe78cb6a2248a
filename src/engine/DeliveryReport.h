#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class DataModule;

// One day of the delivery report.
struct ReportDay {
    QDate day;
    int sent = 0;
    int delivered = 0;
    int notDelivered = 0;
    int requests = 0;       // requests that reached the provider for the rows sent
    int waiting = 0;        // sent, no result yet (or one the result table does not know)
    int unknown = 0;        // the answer was lost: it may have gone, it waits its delay
    int refusedOrHeld = 0;  // not sent: refused and waiting to be tried again, or held
    int parts = 0;          // billed parts of the rows sent

    ReportDay& operator+=(const ReportDay& other);
};

struct DeliveryReport {
    QDate from;
    QDate to;
    QString table;
    QString service;        // whose result texts were read
    QList<ReportDay> days;  // every day from `from` to `to`
    ReportDay total;
    QMap<QString, int> unmapped;  // result texts the service's table lacks, and their rows
};

// One query over the message table, its LOG rows and the delivery ledger,
// on the data module's connection. A sent row counts on the day of its LOG
// row (marking by statement) or of its date column; a refused or held one on
// the day of its last attempt. Raises OperatorError with a clear text.
DeliveryReport buildDeliveryReport(DataModule& fdm, const QDate& from, const QDate& to);

// The table the window, the command and the export show: the column
// captions, then a row per day and the total, as texts. The command and the
// CSV keep the Turkish captions (files and peers read them); the window
// shows the chosen language.
enum class ReportLanguage { Turkish, Chosen };
QStringList reportCaptions(ReportLanguage language = ReportLanguage::Turkish);
QList<QStringList> reportRows(const DeliveryReport& report,
                              ReportLanguage language = ReportLanguage::Turkish);
// One day's row, or the total's (an invalid day).
QStringList reportRow(const ReportDay& day, ReportLanguage language);
// For a terminal: a title, the aligned table, the unmapped texts.
QString reportText(const DeliveryReport& report);
// For Turkish spreadsheets: UTF-8 with BOM, ";" between fields, CRLF.
QByteArray reportCsv(const DeliveryReport& report);
