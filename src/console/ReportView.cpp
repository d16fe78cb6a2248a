#include "console/ReportView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTableWidget>
#include <QValueAxis>
#include <array>

#include "console/FMain.h"
#include "console/GridView.h"
#include "console/MessageBox.h"
#include "core/Errors.h"
#include "core/FileWriter.h"

namespace {
const QString kTabName = QStringLiteral("TabRapor");
const QString kTitle = QStringLiteral("Telvora");

// The chart's stacks: what became of the rows of a day, sent or not.
struct Stack {
    const char16_t* caption;
    int ReportDay::*count;
    QColor color;
};

const std::array<Stack, 5>& stacks() {
    static const std::array<Stack, 5> s = {{
        {u"İletildi", &ReportDay::delivered, QColor(0x3c, 0x9a, 0x5f)},
        {u"İletilmedi", &ReportDay::notDelivered, QColor(0xc8, 0x45, 0x3c)},
        {u"Sonuç Bekleniyor", &ReportDay::waiting, QColor(0xe0, 0xa4, 0x2e)},
        {u"Sonucu Belirsiz", &ReportDay::unknown, QColor(0x8e, 0x5a, 0xb8)},
        {u"Reddedildi / Bekletiliyor", &ReportDay::refusedOrHeld, QColor(0x80, 0x80, 0x88)},
    }};
    return s;
}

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

ReportView::ReportView(FDM& fdm, QWidget* parent) : QWidget(parent), fdm_(fdm) {
    setObjectName(QStringLiteral("ReportView"));
    auto* range = new QHBoxLayout;
    auto* fromLabel = new QLabel(QStringLiteral("Tarih aralığı:"), this);
    fromLabel->setObjectName(QStringLiteral("ReportRangeLabel"));
    from_ = dateEdit(QStringLiteral("ReportFrom"), this);
    to_ = dateEdit(QStringLiteral("ReportTo"), this);
    from_->setAccessibleName(QStringLiteral("Başlangıç günü"));
    to_->setAccessibleName(QStringLiteral("Bitiş günü"));
    auto* refreshButton = button(QStringLiteral("ReportRefresh"), QStringLiteral("Yenile"), this);
    auto* exportButton =
        button(QStringLiteral("ReportExport"), QStringLiteral("CSV Olarak Kaydet"), this);
    range->addWidget(fromLabel);
    range->addWidget(from_);
    range->addWidget(new QLabel(QStringLiteral("-"), this));
    range->addWidget(to_);
    range->addWidget(refreshButton);
    range->addStretch(1);
    range->addWidget(exportButton);

    chart_ = new QChartView(new QChart, this);
    chart_->setObjectName(QStringLiteral("ReportChart"));
    chart_->setAccessibleName(QStringLiteral("Teslim grafiği"));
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
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("ReportTable"));
    table_->setAccessibleName(QStringLiteral("Teslim raporu"));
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

    const QDate today = QDate::currentDate();
    from_->setDate(today.addDays(-29));
    to_->setDate(today);
    connect(refreshButton, &QPushButton::clicked, this, &ReportView::refresh);
    connect(exportButton, &QPushButton::clicked, this, &ReportView::exportCsvClicked);
    connect(from_, &QDateEdit::dateChanged, this, &ReportView::refresh);
    connect(to_, &QDateEdit::dateChanged, this, &ReportView::refresh);
}

void ReportView::setRange(const QDate& from, const QDate& to) {
    const QSignalBlocker a(from_), b(to_);
    from_->setDate(from);
    to_->setDate(to);
    refresh();
}

void ReportView::refresh() {
    try {
        report_ = buildDeliveryReport(fdm_, from_->date(), to_->date());
        error_->clear();
    } catch (const std::exception& e) {
        report_ = DeliveryReport{from_->date(), to_->date(), {}, {}, {}, {}, {}};
        error_->setText(QStringLiteral("Rapor okunamadı: %1").arg(errorText(e)));
    }
    error_->setVisible(!error_->text().isEmpty());
    buildChart();
    showUnmapped();
    fillTable();
}

void ReportView::buildChart() {
    auto* series = new QStackedBarSeries;
    QStringList days;
    int highest = 0;
    for (const ReportDay& d : report_.days) {
        days << d.day.toString(QStringLiteral("dd.MM"));
        highest = std::max(highest, d.sent + d.unknown + d.refusedOrHeld);
    }
    for (const Stack& s : stacks()) {
        auto* set = new QBarSet(QString::fromUtf16(s.caption));
        set->setColor(s.color);
        for (const ReportDay& d : report_.days) set->append(d.*(s.count));
        series->append(set);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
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
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}

void ReportView::showUnmapped() {
    QStringList texts;
    for (auto it = report_.unmapped.cbegin(); it != report_.unmapped.cend(); ++it)
        texts << QStringLiteral("\"%1\" (%2)").arg(it.key()).arg(it.value());
    unmapped_->setText(
        texts.isEmpty()
            ? QString()
            : QStringLiteral("Tanınmayan sonuç metinleri (sonuç bekleniyor sayıldı): %1")
                  .arg(texts.join(QStringLiteral(", "))));
    unmapped_->setVisible(!texts.isEmpty());
}

void ReportView::fillTable() {
    const QStringList captions = reportCaptions();
    const QList<QStringList> rows = reportRows(report_);
    table_->clear();
    table_->setColumnCount(int(captions.size()));
    table_->setHorizontalHeaderLabels(captions);
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
}

void ReportView::exportCsvClicked() {
    QFileDialog dialog(this, QStringLiteral("Raporu CSV olarak kaydet"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("telvora-rapor-%1-%2.csv")
                          .arg(report_.from.toString(QStringLiteral("yyyyMMdd")),
                               report_.to.toString(QStringLiteral("yyyyMMdd"))));
    if (MessageBox::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportCsv(dialog.selectedFiles().constFirst());
}

bool ReportView::exportCsv(const QString& path) {
    try {
        writeFileWhole(path, reportCsv(report_), 0644);
        return true;
    } catch (const std::exception& e) {
        MessageBox::error(this, kTitle, errorText(e));
        return false;
    }
}

ReportView* addReportTab(FMain& window, FDM& fdm) {
    QTabBar* tabs = window.tabDurum();
    tabs->setTabData(tabs->addTab(QStringLiteral("Rapor")), kTabName);
    auto* splitter = window.findChild<QSplitter*>(QStringLiteral("ListSplitter"));
    auto* view = new ReportView(fdm, splitter);
    splitter->insertWidget(0, view);
    splitter->setStretchFactor(0, 3);
    view->hide();
    // The list's own handler may put the tab back (sending on): follow where it is now.
    QObject::connect(tabs, &QTabBar::currentChanged, view, [tabs, view, &window] {
        const bool report = isReportTab(*tabs, tabs->currentIndex());
        window.grid()->setVisible(!report);
        view->setVisible(report);
        if (report) view->refresh();
    });
    return view;
}

bool isReportTab(const QTabBar& tabs, int index) { return tabs.tabData(index) == kTabName; }
