/*
 * Wires a store, a provider simulator and an engine for tests. The constructor writes the SMS
 * settings that point the selected provider at the simulator. start then opens the store and
 * builds an engine on its data module, and the helpers insert pending rows and read one column
 * back as text.
 */
#include "EngineFixture.h"

#include <QTest>

#include "core/Errors.h"

EngineFixture::EngineFixture(const QString& selector, const QList<QPair<QString, QString>>& sms,
                             ProviderSim::Mode mode, StoreFixture::Backend backend,
                             const QStringList& standinOptions)
    : store(backend, standinOptions), sim(mode) {
    set("SMS", "SMS Username", "otel");
    set("SMS", "SMS Password", "gizli");
    set("SMS", "SMS Sender", "OTEL");
    set("SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", selector);
    set("SMS", "SMS Post URL", sim.url(ProviderSim::kBulkPost));
    set("SMS", "SMS Firma 2 URL Adres", sim.url(ProviderSim::kFastSms));
    // These entries are written after the defaults, so a key given here replaces its default, such
    // as a different password.
    for (const auto& [key, value] : sms) set("SMS", key, value);
}

void EngineFixture::start() {
    engine.reset();  // it holds the data module; a second start is a restart
    fdm = store.start();
    engine = std::make_unique<Engine>(*fdm);
    // With no wait between rows, a cycle over many rows finishes at once in tests.
    engine->cycle().setRowWait(std::chrono::milliseconds(0));
    engine->setSendingOn(true);
    try {
        engine->applySendingState();
    } catch (const OperatorError&) {
        // Tests of the credentials check look at the refusal themselves.
    }
}

void EngineFixture::addPending(int count) {
    // Numbers past 9 lengthen the phone number: with i = 12 the row gets TEL 55500012 and text
    // "Mesaj 12".
    for (int i = 1; i <= count; ++i)
        store.exec(
            QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('555000%1', 'Mesaj %1', 0)")
                .arg(i));
}

// A date reads as SQLite's text form on both databases.
QString EngineFixture::column(int id, const char* column) {
    const QVariant v = store.scalar(
        QStringLiteral("SELECT %1 FROM SMS WHERE ID=%2").arg(QLatin1String(column)).arg(id));
    // A NULL reads as "<null>", so it never compares equal to an empty text.
    if (v.isNull()) return QStringLiteral("<null>");
    // A datetime value, as a driver may return one, is formatted like SQLite's stored text, so one
    // expected string serves both databases.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}
