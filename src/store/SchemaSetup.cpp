#include "store/SchemaSetup.h"

#include <array>

#include "core/OperatorPanel.h"
#include "settings/Settings.h"
#include "store/Database.h"

namespace {
struct AddedColumn {
    const char16_t* name;
    const char16_t* type;
};

// Only a message table made elsewhere lacks these; the types are deliberate.
constexpr std::array<AddedColumn, 5> kAddedColumns = {{
    {u"SONUC", u"nvarchar(100)"},
    {u"SMSTUR", u"nvarchar(20)"},
    {u"DURUM", u"bit"},
    {u"OPERATORSMSID", u"nvarchar(50)"},
    {u"OPERATORSMSRESULT", u"nvarchar(500)"},
}};

void report(const QString& text) { OperatorPanel::current().progress(text); }

// Runs the statement unless its probe finds the object already there.
void apply(Database& db, const SchemaStatement& step) {
    db.ensureOpen();
    if (!step.probe.isEmpty() && db.select(step.probe).next()) return;
    db.execute(step.sql);
}

// Errors of guarded steps are ignored without a message, by design.
template <typename Step>
bool guarded(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void createTables(Database& db) {
    db.ensureOpen();
    for (const QString& sql : db.dialect().createTables()) db.execute(sql);
}
}  // namespace

void runSchemaSetup(Database& db, const QString& iniPath, const QString& tablesCreated) {
    if (tablesCreated == u"0") {
        const bool made = guarded([&] { createTables(db); });
        writeSetting(iniPath, Keys::TablesCreated, QStringLiteral("1"));
        report(made ? QStringLiteral("Şema: DTSMSJOBS ve SMS tabloları oluşturuldu")
                    : QStringLiteral("Şema: tablolar oluşturulmadı (zaten var ya da hata)"));
    }
    for (SchemaView view : {SchemaView::ResSms, SchemaView::SmsRapor}) {
        const bool ok = guarded([&] { apply(db, db.dialect().createView(view)); });
        report(
            QStringLiteral("Şema: %1 görünümü %2")
                .arg(viewName(view), ok ? QStringLiteral("hazır") : QStringLiteral("kurulamadı")));
    }
    guarded([&] {
        db.ensureOpen();
        if (const auto log = db.dialect().createLogTable()) {
            apply(db, *log);
            report(QStringLiteral("Şema: LOG tablosu hazır"));
        }
    });
    for (const AddedColumn& column : kAddedColumns) {
        apply(db, db.dialect().addColumn(QString::fromUtf16(column.name),
                                         QString::fromUtf16(column.type)));
    }
    report(QStringLiteral("Şema: SMS sütunları denetlendi"));
    db.ensureOpen();
    if (const auto step = db.dialect().addDateDefault()) apply(db, *step);
    report(QStringLiteral("Şema: hazır (%1)").arg(db.dialect().name()));
}
