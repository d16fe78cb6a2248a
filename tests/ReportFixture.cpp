/*
 * Prepares a store for the delivery report with TTMesaj as the provider and the given Turkish
 * shift table, then starts it. Its helpers insert message rows, LOG rows and ledger entries as
 * literal SQL, and row checks that each message gets the key the test expects.
 */
#include "ReportFixture.h"

#include <QTest>

#include "settings/Settings.h"

ReportFixture::ReportFixture(const QString& turkishShift) {
    writeSetting(store.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
    writeSetting(store.iniPath(), "SMS", "Turkce Tek Kaydirma Tablosu", turkishShift);
    // The settings are written before start-up so that the data module starts with them.
    fdm = store.start();
}

void ReportFixture::row(int id, int status, const QString& date, const QString& text,
                        const QString& result, const QString& log) {
    // A null `result` inserts SQL NULL, while an empty one inserts an empty text, so a test can
    // tell "no result yet" from a blank result.
    store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSRESULT) "
                              "VALUES ('05321234567', %1, %2, '%3', %4)")
                   .arg(store.text(text))
                   .arg(status)
                   .arg(date, result.isNull() ? QStringLiteral("NULL") : store.text(result)));
    // Rows must be added in key order on a fresh table: the third row added must get ID 3, and a
    // row added out of turn fails here before any LOG row is written.
    QCOMPARE(store.scalar("SELECT MAX(ID) FROM SMS").toInt(), id);
    if (!log.isEmpty()) logRow(id, log);
}

void ReportFixture::logRow(const QString& key, const QString& day, const QString& action) {
    // The arguments fill %1 with the day, %2 with the key and %3 with the action, although the
    // placeholders appear in the text as %1, %3, %2.
    store.exec(QStringLiteral("INSERT INTO LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, "
                              "DEGISIKLIK) VALUES ('%1', '10:00:00', 'RES', 'SMS', '%3', '%2', "
                              "'GONDERILDI')")
                   .arg(day, key, action));
}

void ReportFixture::ledger(int id, const char* state, const QString& lastAttempt, int attempts) {
    // The id fills %1, then the state fills %2 and the last attempt fills %3, and attempts fills
    // %4. For example, ledger(5, "sent") writes MSGKEY '5', STATE 'sent', ATTEMPTS 1 and
    // LASTATTEMPT NULL, because an empty last attempt becomes NULL and any other is quoted.
    store.exec(QStringLiteral("INSERT INTO TELVORA_DELIVERY (MSGTABLE, MSGKEY, MSGHASH, STATE, "
                              "ATTEMPTS, REFUSALS, UNKNOWNS, LASTATTEMPT) VALUES ('sms', '%1', "
                              "'h', '%2', %4, 1, 0, %3)")
                   .arg(id)
                   .arg(QLatin1String(state), lastAttempt.isEmpty() ? QStringLiteral("NULL")
                                                                    : u'\'' + lastAttempt + u'\'')
                   .arg(attempts));
}
