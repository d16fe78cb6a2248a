#include "engine/Marking.h"

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "engine/Texts.h"
#include "store/FDM.h"
#include "store/Identifiers.h"

namespace {
const QString kLogInsert = QStringLiteral(
    "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES  (?,?,?,?,?,?,?)");

void insertLogRow(FDM& fdm, const QString& key) {
    const QDateTime now = QDateTime::currentDateTime();
    try {
        fdm.DB.execute(kLogInsert,
                       {sqlDateText(now.date()), Texts::longTime(now.time()), QStringLiteral("RES"),
                        QStringLiteral("SMS"), QStringLiteral("SMSGONDER"), key,
                        QStringLiteral("GONDERILDI")});
    } catch (const std::exception& e) {
        OperatorPanel::current().showMessage(errorText(e));
    }
}

void markByStatement(FDM& fdm) {
    const AppSettings& s = fdm.settings();
    const QString& table =
        requireIdentifier(s.updateTableName, QStringLiteral("durum güncelleme tablosu"));
    const QString& status = requireIdentifier(s.statusField, QStringLiteral("durum alanı"));
    const QString& keyField = requireIdentifier(s.keyField, QStringLiteral("anahtar alan"));
    const QVariant key = fdm.tSMS.value(keyField);
    fdm.DB.execute(QStringLiteral("UPDATE %1 SET %2=1 WHERE %3=?").arg(table, status, keyField),
                   {key});
    insertLogRow(fdm, key.toString());
}

void markInPlace(FDM& fdm) {
    const AppSettings& s = fdm.settings();
    Dataset& row = fdm.tSMS;
    row.edit();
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

void markRowSent(FDM& fdm) {
    if (fdm.settings().updateTableName.isEmpty())
        markInPlace(fdm);
    else
        markByStatement(fdm);
}
