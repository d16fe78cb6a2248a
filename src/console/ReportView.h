#pragma once

#include <QWidget>

#include "engine/DeliveryReport.h"

class FDM;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The "Rapor" tab: the delivery report of a range of days as a stacked bar
// chart above its table, the result texts no provider table knows, and an
// export as CSV. Reads on the window's own connection when asked.
class ReportView : public QWidget {
    Q_OBJECT

public:
    explicit ReportView(FDM& fdm, QWidget* parent = nullptr);

    // The last 30 days up to today, until the operator chooses others.
    void setRange(const QDate& from, const QDate& to);
    // Reads the report again; an error is shown in the view.
    void refresh();
    // Asks for a file (through MessageBox, so tests can answer) and writes the table.
    void exportCsvClicked();
    // Writes the table; an error goes to the standard error box. True when written.
    bool exportCsv(const QString& path);

    const DeliveryReport& report() const { return report_; }
    QChartView* chartView() const { return chart_; }
    QTableWidget* table() const { return table_; }
    QLabel* unmappedLabel() const { return unmapped_; }
    QLabel* errorLabel() const { return error_; }

private:
    void buildChart();
    void fillTable();
    void showUnmapped();

    FDM& fdm_;
    DeliveryReport report_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QChartView* chart_ = nullptr;
    QLabel* unmapped_ = nullptr;
    QLabel* error_ = nullptr;
    QTableWidget* table_ = nullptr;
};

class FMain;
class QTabBar;

// Adds "Rapor" to the list tabs: while it is chosen the report takes the
// grid's place (above the message pane) and is read again.
ReportView* addReportTab(FMain& window, FDM& fdm);
// True for the report's tab, which the list's own tab change leaves alone.
bool isReportTab(const QTabBar& tabs, int index);
