/*
 * A dialog for the jobs dataset. The list on the left picks the current job, and the right side
 * edits that job's name, active flag and two SQL memos; a test of the select statement fills a
 * second, read-only grid. Each control writes into the dataset's edit buffer as it changes,
 * through writeField. loadRow fills the controls from the current row whenever the row moves, the
 * list resets or its data changes from elsewhere. The loading_ and writing_ flags stop these two
 * paths from feeding each other. A before-post check is installed by the constructor and removed
 * by the destructor, and done() closes the dialog only after a successful post.
 */
#include "console/FSMSGOREV.h"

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
#include "console/UiTexts.h"
#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "engine/Jobs.h"
#include "store/FDM.h"
#include "store/Transaction.h"

namespace {
const QString kName = QStringLiteral("GOREVADI");
const QString kActive = QStringLiteral("AKTIF");
const QString kSelect = QStringLiteral("SELECTSQL");
const QString kUpdate = QStringLiteral("UPDATESQL");
const QString kLastRun = QStringLiteral("LASTEXECTIME");
const QString kCrLf = QStringLiteral("\r\n");

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A field's caption with its mnemonic; the field is named for accessibility tools.
QLabel* fieldCaption(const QString& text, QWidget* field, const QString& name) {
    // The label shares the field's parent, and as the field's buddy its & mnemonic moves focus to
    // the field.
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(name);
    return label;
}

QPlainTextEdit* memo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves focus instead of inserting a tab into the statement.
    m->setTabChangesFocus(true);
    return m;
}

// The statement as stored: a memo shows line breaks as "\n"; a statement that
// came with "\r\n" keeps them when edited.
QString memoText(const QPlainTextEdit* m) {
    const QString text = m->toPlainText();
    // A statement stored as "a\r\nb" is shown as "a\nb" and comes back as "a\r\nb". Because the
    // flag covers the whole memo, a mixed "a\r\nb\nc" comes back as "a\r\nb\r\nc".
    return m->property("crlf").toBool() ? QString(text).replace(u'\n', kCrLf) : text;
}

void setMemoText(QPlainTextEdit* m, const QString& text) {
    m->setProperty("crlf", text.contains(kCrLf));
    m->setPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
}

// What a job's field takes; a save that does not fit is refused in these words.
enum class Expect { Integer, DateTime, Active };
struct FieldRule {
    QString field;
    Expect expect;
};
// Only these three fields are checked, and each one only when the dataset has it.
const FieldRule kRules[] = {
    {kActive, Expect::Active},
    {kLastRun, Expect::DateTime},
    {QStringLiteral("JOBID"), Expect::Integer},
};

bool fits(const QVariant& value, Expect expect) {
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    // An empty or null value passes, and so does a value already typed as a date-time, so only
    // text has to be parsed.
    if (text.isEmpty() || value.typeId() == QMetaType::QDateTime) return true;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    switch (expect) {
        case Expect::Integer:
            return ok;
        case Expect::Active:
            // Only 0 or 1 pass: "2" or "yes" are refused.
            return ok && (n == 0 || n == 1);
        case Expect::DateTime:
            // Accepts ISO 8601 text, with or without milliseconds, such as the form
            // yyyy-MM-ddTHH:mm:ss.
            return QDateTime::fromString(text, Qt::ISODate).isValid() ||
                   QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
    }
    return false;
}

QString expectation(Expect expect) {
    switch (expect) {
        case Expect::Integer:
            return uiText(QStringLiteral("Text.ExpectInteger"));
        case Expect::Active:
            return uiText(QStringLiteral("Text.ExpectActive"));
        case Expect::DateTime:
            // The current time in the form the check accepts is given as an example.
            return uiText(QStringLiteral("Text.ExpectDateTime"))
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return {};
}

bool isActive(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    // Any non-zero integer checks the box; text that is not a number leaves it clear.
    return ok && n != 0;
}
}  // namespace

FSMSGOREV::FSMSGOREV(FDM& fdm, QWidget* parent)
    : QDialog(parent),
      fdm_(fdm),
      jobs_(new DatasetModel(fdm.tSMSJOBS, this)),
      test_(new DatasetModel(fdm.q, this)) {
    setObjectName(QStringLiteral("FSMSGOREV"));
    setWindowTitle(tx(u"Text.JobsTitle", u"SMS Görevleri"));
    resize(900, 560);
    // The test grid only shows what the select statement returned.
    test_->setEditable(false);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(buildJobsSide());
    splitter->addWidget(buildFieldsSide());
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    // Controls are bound before the first loadRow; loadRow's loading_ flag keeps that first fill
    // from writing back.
    bindControls();
    fitJobColumns();
    loadRow();
    // The hook calls into this dialog, so the destructor clears it before the dialog goes away.
    fdm_.tSMSJOBS.setBeforePost([this] { checkJob(); });
}

FSMSGOREV::~FSMSGOREV() { fdm_.tSMSJOBS.setBeforePost({}); }

// Refuses a save the database would refuse for a field's kind, naming the
// field and what it takes, instead of the database's own words.
void FSMSGOREV::checkJob() const {
    const Dataset& d = fdm_.tSMSJOBS;
    for (const FieldRule& rule : kRules) {
        if (!d.hasField(rule.field)) continue;
        const QVariant value = d.value(rule.field);
        if (fits(value, rule.expect)) continue;
        RaiseError(
            uiText(QStringLiteral("Text.JobNotSaved"))
                .arg(d.displayLabel(rule.field), expectation(rule.expect), value.toString()));
    }
}

QWidget* FSMSGOREV::buildJobsSide() {
    auto* side = new QWidget(this);
    auto* strip = caption(tx(u"Text.Jobs", u"Görevler"), side);
    strip->setObjectName(QStringLiteral("LblGorevler"));
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Highlight);
    strip->setForegroundRole(QPalette::HighlightedText);
    strip->setContentsMargins(6, 3, 6, 3);

    DBGrid1 = new GridView(side);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(tx(u"Text.Jobs", u"Görevler"));
    DBGrid1->setDatasetModel(jobs_);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Wide enough for the two columns fitJobColumns leaves visible, plus the frame on both sides.
    DBGrid1->setMinimumWidth(121 + 116 + 2 * DBGrid1->frameWidth());
    DBNavigator1 = new DBNavigator(*jobs_, side);
    // The list chooses a job; its fields are edited beside it, never in the
    // list's cells (typing there went into the key and the last run).
    jobs_->setEditable(false);

    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(DBNavigator1);
    return side;
}

QWidget* FSMSGOREV::buildFieldsSide() {
    auto* side = new QWidget(this);
    DBEdit1 = new QLineEdit(side);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(255);
    DBCheckBox1 = new QCheckBox(tx(u"Text.JobActive", u"Ak&tif"), side);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBMSELECTSQL = memo("DBMSELECTSQL", side);
    DBMupdateSQL = memo("DBMupdateSQL", side);
    Button1 = new QPushButton(QStringLiteral("T&est Select SQL"), side);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The button is never made the default button when it takes focus, so Enter in the dialog does
    // not run the test.
    Button1->setAutoDefault(false);
    DBGrid2 = new GridView(side);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setAccessibleName(tx(u"Text.JobTestResult", u"Test sonucu"));
    DBGrid2->setDatasetModel(test_);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(DBEdit1, 1);
    nameRow->addWidget(DBCheckBox1);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fieldCaption(tx(u"Text.JobNameCaption", u"Görev &Adı"), DBEdit1,
                                   tx(u"Text.JobName", u"Görev Adı")));
    layout->addLayout(nameRow);
    layout->addWidget(fieldCaption(
        tx(u"Text.JobSelectCaption", u"&Seçim SQL  (   INSERT INTO DTSMS (TEL,MESAJ,TARIH)  ..."),
        DBMSELECTSQL, tx(u"Text.JobSelect", u"Seçim SQL")));
    layout->addWidget(DBMSELECTSQL, 3);
    layout->addWidget(
        fieldCaption(QStringLiteral("&Update SQL"), DBMupdateSQL, QStringLiteral("Update SQL")));
    layout->addWidget(DBMupdateSQL, 2);
    layout->addWidget(Button1, 0, Qt::AlignLeft);
    layout->addWidget(DBGrid2, 3);
    return side;
}

void FSMSGOREV::bindControls() {
    // The state change, not the click or the keystroke: the keyboard, the mouse
    // and accessibility tools all store the same.
    connect(DBEdit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { writeField(kName, text); });
    connect(DBCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        writeField(kActive, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(DBMSELECTSQL, &QPlainTextEdit::textChanged, this,
            [this] { writeMemo(DBMSELECTSQL, kSelect); });
    connect(DBMupdateSQL, &QPlainTextEdit::textChanged, this,
            [this] { writeMemo(DBMupdateSQL, kUpdate); });
    connect(Button1, &QPushButton::clicked, this, &FSMSGOREV::Button1Click);
    // A new job starts with its name.
    connect(DBNavigator1->button(DBNavigator::Insert), &QToolButton::clicked, this, [this] {
        if (DBEdit1->isEnabled()) DBEdit1->setFocus(Qt::OtherFocusReason);
    });
    // The row shown follows the list, whoever moves it (a job run included).
    connect(jobs_, &DatasetModel::currentRowChanged, this, &FSMSGOREV::loadRow);
    // A reset list may come with other columns, so they are hidden and sized again before the
    // controls are refilled.
    connect(jobs_, &QAbstractItemModel::modelReset, this, [this] {
        fitJobColumns();
        loadRow();
    });
    connect(jobs_, &QAbstractItemModel::dataChanged, this, [this] {
        // A change the dialog itself made is skipped. Reloading would replace the text being typed
        // and move its cursor.
        if (!writing_) loadRow();
    });
}

// Only the job's name and its last run show, 121 and 116 pixels wide.
void FSMSGOREV::fitJobColumns() {
    const Dataset& d = fdm_.tSMSJOBS;
    for (int c = 0; c < jobs_->columnCount(); ++c) {
        const QString& field = d.fieldNames()[c];
        // Field names are compared ignoring case.
        DBGrid1->setColumnHidden(c, field.compare(kName, Qt::CaseInsensitive) != 0 &&
                                        field.compare(kLastRun, Qt::CaseInsensitive) != 0);
    }
    if (d.hasField(kName)) DBGrid1->setColumnWidth(d.fieldIndex(kName), 121);
    if (d.hasField(kLastRun)) DBGrid1->setColumnWidth(d.fieldIndex(kLastRun), 116);
}

void FSMSGOREV::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void FSMSGOREV::FormShow() {
    Dataset& jobs = fdm_.tSMSJOBS;
    // The list is opened each time the dialog is shown and finds it closed; an error goes to
    // reportErrors.
    if (!jobs.isOpen()) reportErrors([&] { jobs.open(); });
}

void FSMSGOREV::loadRow() {
    const Dataset& d = fdm_.tSMSJOBS;
    // Without an open list or a current row, every control is emptied and disabled.
    const bool hasRow = d.isOpen() && d.recNo() >= 0;
    const auto field = [&](const QString& name) {
        return hasRow && d.hasField(name) ? d.asString(name) : QString();
    };
    // While loading, setText, setChecked and setMemoText fire their change signals; the write
    // handlers see loading_ and store nothing.
    QScopedValueRollback guard(loading_, true);
    DBEdit1->setText(field(kName));
    DBCheckBox1->setChecked(isActive(field(kActive)));
    setMemoText(DBMSELECTSQL, field(kSelect));
    setMemoText(DBMupdateSQL, field(kUpdate));
    for (QWidget* w : {static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBCheckBox1),
                       static_cast<QWidget*>(DBMSELECTSQL), static_cast<QWidget*>(DBMupdateSQL)})
        w->setEnabled(hasRow);
}

void FSMSGOREV::writeField(const QString& field, const QString& value) {
    Dataset& d = fdm_.tSMSJOBS;
    // Nothing is written during a load or without a current row.
    if (loading_ || !d.isOpen() || d.recNo() < 0) return;
    QScopedValueRollback guard(writing_, true);
    // edit() puts the row into the edit buffer before the value is set; an error is reported, not
    // passed on.
    reportErrors([&] {
        d.edit();
        d.setValue(field, value);
    });
    DBNavigator1->updateButtons();
}

void FSMSGOREV::writeMemo(QPlainTextEdit* memo, const QString& field) {
    // Checked here as well, so no CRLF conversion is done during a load.
    if (!loading_) writeField(field, memoText(memo));
}

void FSMSGOREV::Button1Click() {
    const QString text = DBMSELECTSQL->toPlainText();
    // The emptiness check uses the text as shown, while the test runs the statement with its
    // stored line breaks.
    if (text.isEmpty()) return;
    // A preview never changes the database: what the statement did is rolled back.
    reportErrors([&] {
        inRolledBackTransaction(fdm_.DB, [&] { testJobStatement(fdm_, memoText(DBMSELECTSQL)); });
    });
}

// Closing stores a change the operator began, so that none is lost silently.
void FSMSGOREV::done(int result) {
    // accept() and reject() both end here, so a failed post keeps the dialog open with the edit
    // still pending.
    if (!jobs_->post()) return;
    QDialog::done(result);
}

void sbGorevlerClick(FDM& fdm, QWidget* parent) {
    // The dialog lives on the stack, so its destructor, which removes the before-post hook, runs
    // when this function returns.
    FSMSGOREV editor(fdm, parent);
    MessageBox::exec(editor);
}
