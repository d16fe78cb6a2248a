/*
 * Shows the delivery report for a date range as a stacked bar chart per day, a note listing result
 * texts that were not recognised, and a table of active days plus a total, and saves the report as
 * CSV. Changing either date or pressing the refresh button starts a ReportReader read; its
 * answered or failed signal stores the report or the error, and render rebuilds every part and
 * emits shown. addReportTab puts a report tab among the window's list tabs and switches between
 * the grid and this view as the current tab changes.
 */
#include "console/ReportView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>
#include <array>

#include "console/GridView.h"
#include "console/MessageBox.h"
#include "console/WindowParts.h"
#include "core/Errors.h"
#include "core/FileWriter.h"
#include "core/TextCatalog.h"
#include "engine/ReportReader.h"
#include "store/DataModule.h"

namespace {
// Stored as the tab's data, so isReportTab finds the tab by this marker rather than by its
// position or caption.
const QString kTabName = QStringLiteral("TabRapor");
const QString kTitle = QStringLiteral("Telvora");
constexpr TextDef kReading{u"Text.ReportReading", u"Rapor okunuyor…"};

// The chart's stacks: what became of the rows of a day, sent or not. Each
// takes its caption from the table's column of the same figure.
struct Stack {
    // The column in reportCaptions whose caption names the stack in the legend.
    int column;
    // Selects which count of a ReportDay the stack shows.
    int ReportDay::*count;
    QColor color;
};

// Built once, on the first call.
const std::array<Stack, 5>& stacks() {
    static const std::array<Stack, 5> s = {{
        {2, &ReportDay::delivered, QColor(0x3c, 0x9a, 0x5f)},
        {3, &ReportDay::notDelivered, QColor(0xc8, 0x45, 0x3c)},
        {4, &ReportDay::waiting, QColor(0xe0, 0xa4, 0x2e)},
        {5, &ReportDay::unknown, QColor(0x8e, 0x5a, 0xb8)},
        {6, &ReportDay::refusedOrHeld, QColor(0x80, 0x80, 0x88)},
    }};
    return s;
}

// The same sum buildChart uses for the highest day.
bool active(const ReportDay& d) { return d.sent + d.unknown + d.refusedOrHeld > 0; }

QDateEdit* dateEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
}  // namespace

ReportView::ReportView(DataModule& fdm, QWidget* parent) : QWidget(parent), fdm_(fdm) {
    setObjectName(QStringLiteral("ReportView"));
    auto* range = new QHBoxLayout;
    reading_ = new QLabel(this);
    reading_->setObjectName(QStringLiteral("ReportReading"));
    reading_->hide();
    auto* fromLabel = new QLabel(QStringLiteral("Tarih aralığı:"), this);
    fromLabel->setObjectName(QStringLiteral("ReportRangeLabel"));
    from_ = dateEdit(QStringLiteral("ReportFrom"), this);
    to_ = dateEdit(QStringLiteral("ReportTo"), this);
    auto* refreshButton = button(QStringLiteral("ReportRefresh"), QStringLiteral("Yenile"), this);
    auto* exportButton =
        button(QStringLiteral("ReportExport"), QStringLiteral("CSV Olarak Kaydet"), this);
    range->addWidget(fromLabel);
    range->addWidget(from_);
    range->addWidget(new QLabel(QStringLiteral("-"), this));
    range->addWidget(to_);
    range->addWidget(refreshButton);
    range->addWidget(reading_);
    range->addStretch(1);
    range->addWidget(exportButton);

    chart_ = new QChartView(new QChart, this);
    chart_->setObjectName(QStringLiteral("ReportChart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(160);
    unmapped_ = new QLabel(this);
    unmapped_->setObjectName(QStringLiteral("ReportUnmapped"));
    unmapped_->setWordWrap(true);
    unmapped_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("ReportError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00020;"));
    error_->hide();
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("ReportTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Each column as wide as its caption, the last one taking the rest: equal
    // shares cut the longer captions at 1024 pixels.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(range);
    layout->addWidget(error_);
    layout->addWidget(chart_, 3);
    layout->addWidget(unmapped_);
    layout->addWidget(table_, 2);
    // Called only once every widget it names exists.
    nameParts();

    const QDate today = QDate::currentDate();
    // Thirty days including today. The dates are set before the dateChanged connections and before
    // reader_ exists, so setting them starts no read.
    from_->setDate(today.addDays(-29));
    to_->setDate(today);
    reader_ = new ReportReader(fdm.settings().iniPath, this);
    connect(reader_, &ReportReader::answered, this, &ReportView::answered);
    connect(reader_, &ReportReader::failed, this, &ReportView::failed);
    connect(refreshButton, &QPushButton::clicked, this, &ReportView::refresh);
    connect(exportButton, &QPushButton::clicked, this, &ReportView::exportCsvClicked);
    connect(from_, &QDateEdit::dateChanged, this, &ReportView::refresh);
    connect(to_, &QDateEdit::dateChanged, this, &ReportView::refresh);
}

void ReportView::setRange(const QDate& from, const QDate& to) {
    // The blockers keep each setDate from starting a read of its own; one refresh then reads the
    // whole new range.
    const QSignalBlocker a(from_), b(to_);
    from_->setDate(from);
    to_->setDate(to);
    refresh();
}

void ReportView::refresh() {
    // The note shown here is hidden by render once no read is running.
    reader_->read(fdm_.settings(), from_->date(), to_->date());
    reading_->setText(kReading.text());
    reading_->show();
}

bool ReportView::reading() const { return reader_->reading(); }

void ReportView::answered(const DeliveryReport& report) {
    report_ = report;
    failure_.clear();
    render();
}

void ReportView::failed(const QString& error) {
    // The range is kept but every list emptied, so render clears the old chart and the table shows
    // only an empty total row.
    report_ = DeliveryReport{from_->date(), to_->date(), {}, {}, {}, {}, {}};
    failure_ = error;
    render();
}

void ReportView::render() {
    // Stays visible while another read is still running.
    reading_->setVisible(reader_->reading());
    error_->setText(failure_.isEmpty()
                        ? QString()
                        : tx(u"Text.ReportFailed", u"Rapor okunamadı: %1").arg(failure_));
    error_->setVisible(!failure_.isEmpty());
    buildChart();
    showUnmapped();
    fillTable();
    emit shown();
}

// The chart, table and notes are built from texts of the language shown.
void ReportView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    nameParts();
    // Before the first answer or failure there is nothing to rebuild.
    if (!report_.days.isEmpty() || !failure_.isEmpty()) render();
}

// Names for accessibility tools, and the note shown while a read runs.
void ReportView::nameParts() {
    from_->setAccessibleName(tx(u"Text.ReportFromDay", u"Başlangıç günü"));
    to_->setAccessibleName(tx(u"Text.ReportToDay", u"Bitiş günü"));
    chart_->setAccessibleName(tx(u"Text.ReportChart", u"Teslim grafiği"));
    table_->setAccessibleName(tx(u"Text.ReportTable", u"Teslim raporu"));
    // Sets the note again so it follows the language even while it is visible.
    reading_->setText(kReading.text());
}

void ReportView::buildChart() {
    auto* series = new QStackedBarSeries;
    QStringList days;
    int highest = 0;
    for (const ReportDay& d : report_.days) {
        days << d.day.toString(QStringLiteral("dd.MM"));
        // The largest per-day sum of sent, unknown and refusedOrHeld sets the top of the value
        // axis.
        highest = std::max(highest, d.sent + d.unknown + d.refusedOrHeld);
    }
    const QStringList captions = reportCaptions(ReportLanguage::Chosen);
    for (const Stack& s : stacks()) {
        // Each stack's legend text comes from the table caption of its column.
        auto* set = new QBarSet(captions[s.column]);
        set->setColor(s.color);
        for (const ReportDay& d : report_.days) set->append(d.*(s.count));
        series->append(set);
    }
    // Day labels are short on purpose; a bar tells its full day and figure.
    connect(series, &QStackedBarSeries::hovered, this, [this](bool on, int index, QBarSet* set) {
        // The lambda reads report_ when the bar is hovered, so the index is checked against the
        // current days.
        if (!on || index < 0 || index >= report_.days.size()) return QToolTip::hideText();
        QToolTip::showText(
            QCursor::pos(),
            QStringLiteral("%1 · %2: %3")
                .arg(report_.days[index].day.toString(QStringLiteral("dd.MM.yyyy")), set->label())
                .arg(set->at(index)));
    });
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    // Beyond 14 days the labels are turned upright so they do not overlap.
    x->setLabelsAngle(days.size() > 14 ? -90 : 0);
    auto* y = new QValueAxis;
    // Whole numbers on the ticks: one a row for a few rows, round steps for more.
    y->setRange(0, std::max(highest, 1));
    y->setLabelFormat(QStringLiteral("%d"));
    if (highest <= 4)
        y->setTickCount(std::max(highest, 1) + 1);
    else
        y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The old chart, with its series and axes, is deleted only after the view shows the new one.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}

void ReportView::showUnmapped() {
    QStringList texts;
    for (auto it = report_.unmapped.cbegin(); it != report_.unmapped.cend(); ++it)
        texts << QStringLiteral("\"%1\" (%2)").arg(it.key()).arg(it.value());
    unmapped_->setText(texts.isEmpty()
                           ? QString()
                           : tx(u"Text.ReportUnmapped",
                                u"Tanınmayan sonuç metinleri (sonuç bekleniyor sayıldı): %1")
                                 .arg(texts.join(QStringLiteral(", "))));
    // The note takes no room when every text was recognised.
    unmapped_->setVisible(!texts.isEmpty());
}

// Days with activity, newest first: the operator looks for what just went
// out, and quiet days say nothing the chart above does not show. The total
// stays last.
void ReportView::fillTable() {
    const QStringList captions = reportCaptions(ReportLanguage::Chosen);
    QList<QStringList> rows;
    // Walks the days from the back, skipping days that are not active.
    for (auto it = report_.days.crbegin(); it != report_.days.crend(); ++it)
        if (active(*it)) rows << reportRow(*it, ReportLanguage::Chosen);
    // The total is always added, so even an empty report gives one row.
    rows << reportRow(report_.total, ReportLanguage::Chosen);
    // Removes the old items and captions before the refill.
    table_->clear();
    table_->setColumnCount(int(captions.size()));
    table_->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c)
        table_->horizontalHeaderItem(c)->setToolTip(captions[c]);
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // The first column stays left-aligned; the figures are right-aligned so their digits
            // line up.
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
}

void ReportView::exportCsvClicked() {
    QFileDialog dialog(this, tx(u"Text.ReportExportTitle", u"Raporu CSV olarak kaydet"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The suggested name comes from the range of the report held, not from the date fields, so it
    // matches the data written.
    dialog.selectFile(QStringLiteral("telvora-rapor-%1-%2.csv")
                          .arg(report_.from.toString(QStringLiteral("yyyyMMdd")),
                               report_.to.toString(QStringLiteral("yyyyMMdd"))));
    // Cancelling or choosing nothing writes nothing.
    if (MessageBox::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportCsv(dialog.selectedFiles().constFirst());
}

bool ReportView::exportCsv(const QString& path) {
    try {
        // Writes the whole file with mode 0644; any exception is shown in an error box and false
        // returned.
        writeFileWhole(path, reportCsv(report_), 0644);
        return true;
    } catch (const std::exception& e) {
        MessageBox::error(this, kTitle, errorText(e));
        return false;
    }
}

ReportView* addReportTab(const WindowParts& window, DataModule& fdm) {
    QTabBar* tabs = window.listTabs;
    // The tab's data marks it for isReportTab.
    tabs->setTabData(tabs->addTab(QStringLiteral("Rapor")), kTabName);
    QSplitter* splitter = window.listSplitter;
    auto* view = new ReportView(fdm, splitter);
    // The view takes the splitter's first place with stretch 3 and stays hidden until its tab is
    // chosen.
    splitter->insertWidget(0, view);
    splitter->setStretchFactor(0, 3);
    view->hide();
    // The list's own handler may put the tab back (sending on): follow where it is now.
    QObject::connect(tabs, &QTabBar::currentChanged, view, [tabs, view, grid = window.grid] {
        // Each switch to the report tab starts a fresh read.
        const bool report = isReportTab(*tabs, tabs->currentIndex());
        grid->setVisible(!report);
        view->setVisible(report);
        if (report) view->refresh();
    });
    return view;
}

// A tab without this data, or an index with no tab, gives an empty QVariant that does not match.
bool isReportTab(const QTabBar& tabs, int index) { return tabs.tabData(index) == kTabName; }
