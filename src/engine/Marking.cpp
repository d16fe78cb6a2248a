#include "engine/Marking.h"

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/TextCatalog.h"
#include "engine/ProviderStep.h"
#include "engine/Texts.h"
#include "store/DataModule.h"
#include "store/Identifiers.h"
#include "store/Transaction.h"

namespace {
const QString kLogInsert = QStringLiteral(
    "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES  (?,?,?,?,?,?,?)");

// In a savepoint of the mark's transaction: a failing log row is undone
// alone and shown, and the row still counts as marked.
void insertLogRow(DataModule& fdm, const QString& key) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QString> failure = tryInSavepoint(fdm.db, QStringLiteral("LOGROW"), [&] {
        fdm.db.execute(kLogInsert,
                       {fdm.db.dialect().logDate(now.date()), Texts::longTime(now.time()),
                        QStringLiteral("RES"), QStringLiteral("SMS"), QStringLiteral("SMSGONDER"),
                        key, QStringLiteral("GONDERILDI")});
    });
    if (failure) OperatorPanel::current().showMessage(Texts::logRowFailed(key, *failure));
}

bool inPlace(const AppSettings& s) { return s.updateTableName.isEmpty(); }

QString keyCondition(const AppSettings& s, bool probe) {
    const QString& key = requireIdentifier(s.keyField, IdentifierRole::KeyField);
    return probe ? QStringLiteral("1=0 AND %1 IS NULL").arg(key) : key + QStringLiteral("=?");
}

// The mark by statement; as a probe it changes no row.
QString markStatement(const AppSettings& s, bool probe = false) {
    return QStringLiteral("UPDATE %1 SET %2=1 WHERE %3")
        .arg(requireIdentifier(s.updateTableName, IdentifierRole::StatusUpdateTable),
             requireIdentifier(s.statusField, IdentifierRole::StatusField), keyCondition(s, probe));
}

// The in-place mark as the list writes it, as a probe that changes no row.
QString inPlaceProbe(const AppSettings& s) {
    QString sets =
        requireIdentifier(s.statusField, IdentifierRole::StatusField) + QStringLiteral("=1");
    if (!s.dateField.isEmpty())
        sets += u',' + requireIdentifier(s.dateField, IdentifierRole::DateField) +
                QStringLiteral("=NULL");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(requireIdentifier(s.tableName, IdentifierRole::MessageTable), sets,
             keyCondition(s, true));
}

// Answers longer than a column holds are cut, so storing one can never fail
// after the message is out (SQL Server refuses a value that does not fit).
void setAnswer(Dataset& row, const StepAnswer& answer) {
    for (const auto& [field, text] : answer.columns)
        row.setValue(field, row.fitToField(field, text));
}

void storeDeliveryResult(DataModule& fdm, const StepAnswer& answer, const QString& rowId) {
    if (answer.deliveryResult.isNull() || rowId.isEmpty()) return;
    const QString field = QStringLiteral("OPERATORSMSRESULT");
    fdm.db.execute(QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"),
                   {fdm.messages.fitToField(field, answer.deliveryResult), rowId});
}

void markByStatement(DataModule& fdm, const StepAnswer& answer) {
    const AppSettings& s = fdm.settings();
    Dataset& row = fdm.messages;
    if (!answer.columns.isEmpty()) {
        row.edit();
        setAnswer(row, answer);
        row.post();
    }
    const QVariant key = row.value(s.keyField);
    if (fdm.db.execute(markStatement(s), {key}) == 0)
        raiseError(tx(u"Text.NoSuchRow", u"%1 tablosunda %2 = '%3' olan satır yok")
                       .arg(s.updateTableName, s.keyField, key.toString()));
    insertLogRow(fdm, key.toString());
}

void markInPlace(DataModule& fdm, const StepAnswer& answer) {
    const AppSettings& s = fdm.settings();
    Dataset& row = fdm.messages;
    row.edit();
    setAnswer(row, answer);
    row.setValue(s.statusField, 1);
    // ISO text reads the same on every server, unlike a locale's short date.
    if (!s.dateField.isEmpty())
        row.setValue(s.dateField,
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    row.post();
}
}  // namespace

QString sqlDateText(const QDate& date) { return date.toString(QStringLiteral("MM.dd.yyyy")); }

QString QuoteSqlDate(const QDate& date) { return u'\'' + sqlDateText(date) + u'\''; }

void checkMarkingReady(DataModule& fdm) {
    const AppSettings& s = fdm.settings();
    fdm.db.checkTakesWrite(inPlace(s) ? inPlaceProbe(s) : markStatement(s, true));
}

void storeAndMark(DataModule& fdm, const StepAnswer& answer, const QString& rowId,
                  const std::function<void()>& alsoInTransaction) {
    inTransaction(fdm.db, [&] {
        storeDeliveryResult(fdm, answer, rowId);
        if (inPlace(fdm.settings()))
            markInPlace(fdm, answer);
        else
            markByStatement(fdm, answer);
        if (alsoInTransaction) alsoInTransaction();
    });
}
