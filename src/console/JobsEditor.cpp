/*
 * Edits the jobs dataset of a data module in a dialog: a read-only list picks the current row, and
 * a name field, an active box and two statement memos beside it read and write that row's fields.
 * Control changes flow through writeField, which puts the row into editing and sets one value;
 * dataset changes flow back through loadRow, which refills the controls. Two flags keep those
 * paths from feeding each other: loading_ mutes the writes while controls are filled, and writing_
 * mutes the reload while a control writes. A before-post hook checks three fields' kinds, and
 * closing the dialog first posts any pending change.
 */
#include "console/JobsEditor.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/DBNavigator.h"
#include "console/DatasetModel.h"
#include "console/GridView.h"
#include "console/MessageBox.h"
#include "console/ReportErrors.h"
#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "engine/Jobs.h"
#include "store/DataModule.h"
#include "store/Transaction.h"

namespace {
// Field names of the jobs dataset that the controls and the list read and write.
const QString kName = QStringLiteral("GOREVADI");
const QString kActive = QStringLiteral("AKTIF");
const QString kSelect = QStringLiteral("SELECTSQL");
const QString kUpdate = QStringLiteral("UPDATESQL");
const QString kLastRun = QStringLiteral("LASTEXECTIME");
// The line break the memos translate to and from; see memoText and setMemoText.
const QString kCrLf = QStringLiteral("\r\n");

constexpr TextDef kJobs{u"Text.Jobs", u"Görevler"};
// A save refused: %1 the field, %2 what it takes (one of the three below), %3 what was typed.
constexpr TextDef kJobNotSaved{u"Text.JobNotSaved",
                               u"Görev kaydedilmedi: \"%1\" alanı %2 bekliyor; yazılan: \"%3\"."};
constexpr TextDef kExpectInteger{u"Text.ExpectInteger", u"bir tam sayı"};
constexpr TextDef kExpectActive{u"Text.ExpectActive", u"0 (pasif) ya da 1 (aktif)"};
// %1: an example, now.
constexpr TextDef kExpectDateTime{u"Text.ExpectDateTime",
                                  u"bir tarih ve saat (örnek: %1) ya da boş"};

// A caption shown as plain text, so markup in a translated text is shown as typed, not
// interpreted.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A field's caption with its mnemonic; the field is named for accessibility tools.
QLabel* fieldCaption(const QString& text, QWidget* field, const QString& name) {
    // Parented to the field's own parent so it lands in the same side widget; setBuddy makes the
    // caption's mnemonic move focus to the field.
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(name);
    return label;
}

// A statement editor: the fixed-width font and no wrapping keep SQL lines as typed, and Tab moves
// focus instead of inserting a tab.
QPlainTextEdit* memo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setTabChangesFocus(true);
    return m;
}

// The statement as stored: a memo shows line breaks as "\n"; a statement that
// came with "\r\n" keeps them when edited.
QString memoText(const QPlainTextEdit* m) {
    const QString text = m->toPlainText();
    // Example: a statement loaded as "A\r\nB" is shown as "A\nB"; once a third line is typed,
    // "A\nB\nC" is stored as "A\r\nB\r\nC". A statement without "\r\n" keeps the memo's "\n".
    return m->property("crlf").toBool() ? QString(text).replace(u'\n', kCrLf) : text;
}

void setMemoText(QPlainTextEdit* m, const QString& text) {
    // Decided on each load: a single "\r\n" anywhere makes every line break stored as "\r\n" on
    // the next write.
    m->setProperty("crlf", text.contains(kCrLf));
    m->setPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
}

// What a job's field takes; a save that does not fit is refused in these words.
enum class Expect { Integer, DateTime, Active };
struct FieldRule {
    QString field;
    Expect expect;
};
// Checked in this order by checkJob; a field the dataset lacks is skipped.
const FieldRule kRules[] = {
    {kActive, Expect::Active},
    {kLastRun, Expect::DateTime},
    {QStringLiteral("JOBID"), Expect::Integer},
};

bool fits(const QVariant& value, Expect expect) {
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    // Null, blank and whitespace-only values always fit, so a field left empty is never refused
    // here; a value already held as a QDateTime fits any rule without parsing.
    if (text.isEmpty() || value.typeId() == QMetaType::QDateTime) return true;
    bool ok = false;
    // Parsed once for both integer rules: " 1 " fits Active, "2" fits Integer but not Active, and
    // "1.0" fits neither.
    const qlonglong n = text.toLongLong(&ok);
    switch (expect) {
        case Expect::Integer:
            return ok;
        case Expect::Active:
            return ok && (n == 0 || n == 1);
        case Expect::DateTime:
            // Accepts ISO 8601 text with or without milliseconds; the integer parse above plays no
            // part in this case.
            return QDateTime::fromString(text, Qt::ISODate).isValid() ||
                   QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
    }
    return false;
}

QString expectation(Expect expect) {
    switch (expect) {
        case Expect::Integer:
            return kExpectInteger.text();
        case Expect::Active:
            return kExpectActive.text();
        case Expect::DateTime:
            // The example is the current time, in the same layout the operator is asked to type.
            return kExpectDateTime.text(
                {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
    return {};
}

// Any integer other than 0 counts as active: "2" ticks the box, while "abc" or an empty field
// leaves it clear. The box itself only ever writes "1" or "0".
bool isActive(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n != 0;
}
}  // namespace

// Both grids wrap datasets of the module: the list shows the jobs, and the preview shows what a
// test selected.
JobsEditor::JobsEditor(DataModule& fdm, QWidget* parent)
    : QDialog(parent),
      fdm_(fdm),
      jobs_(new DatasetModel(fdm.jobs, this)),
      test_(new DatasetModel(fdm.preview, this)) {
    setObjectName(QStringLiteral("FSMSGOREV"));
    setWindowTitle(tx(u"Text.JobsTitle", u"SMS Görevleri"));
    resize(900, 560);
    // Test results are only shown, never edited.
    test_->setEditable(false);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(buildJobsSide());
    splitter->addWidget(buildFieldsSide());
    // The fields side takes any extra width when the dialog grows.
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    bindControls();
    fitJobColumns();
    // Fills the controls from whatever row is current before the dialog is shown.
    loadRow();
    // The hook captures this editor, so the destructor removes it again; the dataset belongs to
    // the data module and outlives the dialog.
    fdm_.jobs.setBeforePost([this] { checkJob(); });
}

// Clearing the hook keeps a later post on the jobs dataset from calling into a destroyed editor.
JobsEditor::~JobsEditor() { fdm_.jobs.setBeforePost({}); }

// Refuses a save the database would refuse for a field's kind, naming the
// field and what it takes, instead of the database's own words.
void JobsEditor::checkJob() const {
    const Dataset& d = fdm_.jobs;
    // Each rule reads the current row's value, including one that is still being edited.
    for (const FieldRule& rule : kRules) {
        if (!d.hasField(rule.field)) continue;
        const QVariant value = d.value(rule.field);
        if (fits(value, rule.expect)) continue;
        // The message names the field by its display label, which a language file may have
        // changed, and quotes the value as it was typed.
        raiseError(kJobNotSaved.text(
            {d.displayLabel(rule.field), expectation(rule.expect), value.toString()}));
    }
}

QWidget* JobsEditor::buildJobsSide() {
    auto* side = new QWidget(this);
    auto* strip = caption(kJobs.text(), side);
    strip->setObjectName(QStringLiteral("LblGorevler"));
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Highlight);
    strip->setForegroundRole(QPalette::HighlightedText);
    strip->setContentsMargins(6, 3, 6, 3);

    jobList_ = new GridView(side);
    jobList_->setObjectName(QStringLiteral("DBGrid1"));
    jobList_->setAccessibleName(kJobs.text());
    jobList_->setDatasetModel(jobs_);
    jobList_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Wide enough for the two visible columns at the widths fitJobColumns sets, plus the frame on
    // both sides.
    jobList_->setMinimumWidth(121 + 116 + 2 * jobList_->frameWidth());
    // The navigator moves, inserts and posts through the same model the list grid shows.
    DBNavigator1 = new DBNavigator(*jobs_, side);
    // The list chooses a job; its fields are edited beside it, never in the
    // list's cells (typing there went into the key and the last run).
    jobs_->setEditable(false);

    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
    layout->addWidget(jobList_, 1);
    layout->addWidget(DBNavigator1);
    return side;
}

QWidget* JobsEditor::buildFieldsSide() {
    auto* side = new QWidget(this);
    jobName_ = new QLineEdit(side);
    jobName_->setObjectName(QStringLiteral("DBEdit1"));
    jobName_->setMaxLength(255);
    active_ = new QCheckBox(tx(u"Text.JobActive", u"Ak&tif"), side);
    active_->setObjectName(QStringLiteral("DBCheckBox1"));
    selectSql_ = memo("DBMSELECTSQL", side);
    updateSql_ = memo("DBMupdateSQL", side);
    testButton_ = new QPushButton(QStringLiteral("T&est Select SQL"), side);
    testButton_->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so pressing Enter in the name field does not run the test.
    testButton_->setAutoDefault(false);
    preview_ = new GridView(side);
    preview_->setObjectName(QStringLiteral("DBGrid2"));
    preview_->setAccessibleName(tx(u"Text.JobTestResult", u"Test sonucu"));
    preview_->setDatasetModel(test_);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(jobName_, 1);
    nameRow->addWidget(active_);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fieldCaption(tx(u"Text.JobNameCaption", u"Görev &Adı"), jobName_,
                                   tx(u"Text.JobName", u"Görev Adı")));
    layout->addLayout(nameRow);
    layout->addWidget(fieldCaption(
        tx(u"Text.JobSelectCaption", u"&Seçim SQL  (   INSERT INTO DTSMS (TEL,MESAJ,TARIH)  ..."),
        selectSql_, tx(u"Text.JobSelect", u"Seçim SQL")));
    // Stretch factors of 3, 2 and 3 give the selection statement and the preview more height than
    // the update statement.
    layout->addWidget(selectSql_, 3);
    layout->addWidget(
        fieldCaption(QStringLiteral("&Update SQL"), updateSql_, QStringLiteral("Update SQL")));
    layout->addWidget(updateSql_, 2);
    layout->addWidget(testButton_, 0, Qt::AlignLeft);
    layout->addWidget(preview_, 3);
    return side;
}

void JobsEditor::bindControls() {
    // The state change, not the click or the keystroke: the keyboard, the mouse
    // and accessibility tools all store the same.
    connect(jobName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { writeField(kName, text); });
    connect(active_, &QCheckBox::toggled, this, [this](bool on) {
        writeField(kActive, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(selectSql_, &QPlainTextEdit::textChanged, this,
            [this] { writeMemo(selectSql_, kSelect); });
    connect(updateSql_, &QPlainTextEdit::textChanged, this,
            [this] { writeMemo(updateSql_, kUpdate); });
    connect(testButton_, &QPushButton::clicked, this, &JobsEditor::testSelect);
    // A new job starts with its name.
    connect(DBNavigator1->button(DBNavigator::Insert), &QToolButton::clicked, this, [this] {
        // Focus moves only when the field is enabled, which loadRow does only while a current row
        // exists.
        if (jobName_->isEnabled()) jobName_->setFocus(Qt::OtherFocusReason);
    });
    // The row shown follows the list, whoever moves it (a job run included).
    connect(jobs_, &DatasetModel::currentRowChanged, this, &JobsEditor::loadRow);
    // A reset can change the field list, so the columns are fitted again before the row reloads.
    connect(jobs_, &QAbstractItemModel::modelReset, this, [this] {
        fitJobColumns();
        loadRow();
    });
    connect(jobs_, &QAbstractItemModel::dataChanged, this, [this] {
        // Changes made by writeField are skipped so that the control being typed in is not
        // refilled under the cursor; changes from anywhere else reload all four controls.
        if (!writing_) loadRow();
    });
}

// Only the job's name and its last run show, 121 and 116 pixels wide.
void JobsEditor::fitJobColumns() {
    const Dataset& d = fdm_.jobs;
    // Column c is taken to be the dataset's field c, so the model must show fields in dataset
    // order. Every column except the name and the last run is hidden.
    for (int c = 0; c < jobs_->columnCount(); ++c) {
        const QString& field = d.fieldNames()[c];
        jobList_->setColumnHidden(c, field.compare(kName, Qt::CaseInsensitive) != 0 &&
                                         field.compare(kLastRun, Qt::CaseInsensitive) != 0);
    }
    if (d.hasField(kName)) jobList_->setColumnWidth(d.fieldIndex(kName), 121);
    if (d.hasField(kLastRun)) jobList_->setColumnWidth(d.fieldIndex(kLastRun), 116);
}

void JobsEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, so reopening the dialog reopens a closed jobs dataset; open errors are
    // reported rather than thrown.
    FormShow();
}

void JobsEditor::FormShow() {
    Dataset& jobs = fdm_.jobs;
    if (!jobs.isOpen()) reportErrors([&] { jobs.open(); });
}

void JobsEditor::loadRow() {
    const Dataset& d = fdm_.jobs;
    // There is no row when the dataset is closed or empty (recNo below zero); then every control
    // is emptied and disabled.
    const bool hasRow = d.isOpen() && d.recNo() >= 0;
    const auto field = [&](const QString& name) {
        return hasRow && d.hasField(name) ? d.asString(name) : QString();
    };
    // Filling the controls fires their change signals. With loading_ set, writeField drops them,
    // so loading never marks the row as edited; the flag returns to its previous value when the
    // method ends.
    QScopedValueRollback guard(loading_, true);
    jobName_->setText(field(kName));
    active_->setChecked(isActive(field(kActive)));
    setMemoText(selectSql_, field(kSelect));
    setMemoText(updateSql_, field(kUpdate));
    for (QWidget* w : {static_cast<QWidget*>(jobName_), static_cast<QWidget*>(active_),
                       static_cast<QWidget*>(selectSql_), static_cast<QWidget*>(updateSql_)})
        w->setEnabled(hasRow);
}

void JobsEditor::writeField(const QString& field, const QString& value) {
    Dataset& d = fdm_.jobs;
    // Writes only into an existing row of an open dataset.
    if (loading_ || !d.isOpen() || d.recNo() < 0) return;
    // Held through the edit so that the dataChanged it causes does not reload the controls.
    QScopedValueRollback guard(writing_, true);
    reportErrors([&] {
        // edit() comes first so the change is held in the row until a post or cancel; a failure in
        // either call is reported, and the control keeps its text.
        d.edit();
        d.setValue(field, value);
    });
    // The navigator's buttons are refreshed after each write, since the row may just have entered
    // editing.
    DBNavigator1->updateButtons();
}

void JobsEditor::writeMemo(QPlainTextEdit* memo, const QString& field) {
    // Converted back to the stored line breaks before writing.
    if (!loading_) writeField(field, memoText(memo));
}

void JobsEditor::testSelect() {
    const QString text = selectSql_->toPlainText();
    // Only a wholly empty statement is ignored, and whitespace still runs; the check uses the
    // shown text, while the run uses the stored form with its original line breaks.
    if (text.isEmpty()) return;
    // A preview never changes the database: what the statement did is rolled back.
    reportErrors([&] {
        inRolledBackTransaction(fdm_.db, [&] { testJobStatement(fdm_, memoText(selectSql_)); });
    });
}

// Closing stores a change the operator began, so that none is lost silently.
void JobsEditor::done(int result) {
    // When the post reports failure, the dialog stays open and the change stays in its controls.
    if (!jobs_->post()) return;
    QDialog::done(result);
}

void openJobsEditor(DataModule& fdm, QWidget* parent) {
    // A stack object: it is destroyed when the modal run returns, and its destructor removes the
    // before-post hook.
    JobsEditor editor(fdm, parent);
    MessageBox::exec(editor);
}
