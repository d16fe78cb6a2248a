#pragma once

#include <QWidget>

#include "engine/DeliveryReport.h"

class DataModule;
class ReportReader;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The "Rapor" tab: the delivery report of a range of days as a stacked bar
// chart above its table (days with activity, newest first), the result texts
// no provider table knows, and an export as CSV. Read by a ReportReader on a
// connection of its own: the window stays usable while it reads, and says so.
class ReportView : public QWidget {
    Q_OBJECT

public:
    explicit ReportView(DataModule& fdm, QWidget* parent = nullptr);

    // The last 30 days up to today, until the operator chooses others.
    void setRange(const QDate& from, const QDate& to);
    // Asks for the report again; the answer, or its error, is shown when it comes.
    void refresh();
    // A request is still waiting for its answer.
    bool reading() const;
    // Asks for a file (through MessageBox, so tests can answer) and writes the table.
    void exportCsvClicked();
    // Writes the table; an error goes to the standard error box. True when written.
    bool exportCsv(const QString& path);

    const DeliveryReport& report() const { return report_; }
    QChartView* chartView() const { return chart_; }
    QTableWidget* table() const { return table_; }
    QLabel* unmappedLabel() const { return unmapped_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* readingLabel() const { return reading_; }
    ReportReader* reader() const { return reader_; }

signals:
    // An answer or an error is on screen.
    void shown();

protected:
    void changeEvent(QEvent* event) override;

private:
    void answered(const DeliveryReport& report);
    void failed(const QString& error);
    void render();
    void nameParts();
    void buildChart();
    void fillTable();
    void showUnmapped();

    DataModule& fdm_;
    ReportReader* reader_ = nullptr;
    DeliveryReport report_;
    QString failure_;  // the last request's error, without its caption
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QChartView* chart_ = nullptr;
    QLabel* unmapped_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* reading_ = nullptr;
    QTableWidget* table_ = nullptr;
};

struct WindowParts;
class QTabBar;

// Adds "Rapor" to the list tabs: while it is chosen the report takes the
// grid's place (above the message pane) and is read again.
ReportView* addReportTab(const WindowParts& window, DataModule& fdm);
// True for the report's tab, which the list's own tab change leaves alone.
bool isReportTab(const QTabBar& tabs, int index);
