#include "store/SchemaSetup.h"

#include <array>
#include <functional>
#include <optional>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/TextCatalog.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/DeliveryLedger.h"
#include "store/Identifiers.h"

namespace {
// In front of what the schema's set-up tells the operator.
constexpr TextDef kPrefix{u"Text.SchemaPrefix", u"Şema: "};
// %1: the table, %2: the index's statement.
constexpr TextDef kIndexFailed{u"Text.SchemaIndexFailed", u"Şema: %1 dizini kurulamadı: %2"};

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

// The connection as the set-up sees it: one failed attempt is enough, later
// steps fail with the same error instead of waiting out another login time-out.
class SetupConnection {
public:
    explicit SetupConnection(Database& db) : db(db) {}

    // Opens first, so the statements are those of the connected server.
    const SqlDialect& dialect() {
        if (failure_) raiseError(*failure_);
        try {
            return db.dialect();
        } catch (const OperatorError& e) {
            failure_ = e.message();
            throw;
        }
    }

    Database& db;

private:
    std::optional<QString> failure_;
};

// Runs the statement unless its probe finds the object already there.
void apply(Database& db, const SchemaStatement& step) {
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

// The two tables the flag stands for that the database lacks; nullopt when
// it cannot be reached.
std::optional<QStringList> missingTables(SetupConnection& c) {
    if (!guarded([&] { c.dialect(); })) return std::nullopt;
    QStringList missing;
    for (const char* table : {"DTSMSJOBS", "SMS"}) {
        if (guarded([&] {
                c.db.select(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(QLatin1String(table)));
            }))
            continue;
        // A connection lost on the way says nothing of the tables.
        if (!c.db.isOpen()) return std::nullopt;
        missing << QLatin1String(table);
    }
    return missing;
}

// With the tables taken as made, none are made again: a database that lacks
// them (a new or replaced file) would only fail at every tick, so the start
// says which and how to have them made. An unreachable one is said elsewhere.
void sayMissingTables(SetupConnection& c) {
    const std::optional<QStringList> missing = missingTables(c);
    if (!missing || missing->isEmpty()) return;
    OperatorPanel::current().showMessage(
        (missing->size() > 1 ? tx(u"Text.SchemaTablesMissing",
                                  u"Şema: %1 ve %2 tabloları yok; ayar dosyasında [Guncelleme] "
                                  u"Tablolar Yaratıldı=0 yapılırsa sonraki açılışta oluşturulur")
                             : tx(u"Text.SchemaTableMissing",
                                  u"Şema: %1 tablosu yok; ayar dosyasında [Guncelleme] Tablolar "
                                  u"Yaratıldı=0 yapılırsa sonraki açılışta oluşturulur"))
            .arg(missing->first(), missing->value(1)));
}

// Each table on its own: one that exists does not keep the other from being made.
bool createTables(SetupConnection& c) {
    QStringList tables;
    if (!guarded([&] { tables = c.dialect().createTables(); })) return false;
    bool all = true;
    for (const QString& sql : tables)
        if (!guarded([&] { c.db.execute(sql); })) all = false;
    return all;
}

// A step that fails is said; the later ones still run.
class Failures {
public:
    void run(const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            // An unreachable database fails every step alike: said once.
            if (!texts_.contains(errorText(e))) texts_ << errorText(e);
        }
    }
    // Raises the failures together, for the start's error box.
    void raise() const {
        if (!texts_.isEmpty()) raiseError(texts_.join(u'\n'));
    }

private:
    QStringList texts_;
};

void addAnswerColumns(SetupConnection& c, const QString& table, Failures& failures) {
    for (const AddedColumn& column : kAddedColumns)
        failures.run([&] {
            apply(c.db, c.dialect().addColumn(table, QString::fromUtf16(column.name),
                                              QString::fromUtf16(column.type)));
        });
    report(tx(u"Text.SchemaColumnsChecked", u"Şema: %1 sütunları denetlendi").arg(table));
}

// A table made elsewhere may lack a column an index needs; the lists work
// without it, only slower.
void createIndexes(SetupConnection& c, const QString& table) {
    QList<SchemaStatement> indexes;
    if (!guarded([&] { indexes = c.dialect().createIndexes(table); })) return;
    for (const SchemaStatement& index : indexes)
        if (!guarded([&] { apply(c.db, index); })) report(kIndexFailed.text({table, index.sql}));
}

// The embedded LOG gets the report's index; a front-office LOG without one
// is only told about, once a start: its table is not ours to change.
void prepareLogIndex(SetupConnection& c, const QString& iniPath, const QString& messageTable) {
    QList<SchemaStatement> indexes;
    if (!guarded([&] { indexes = c.dialect().createLogIndexes(); })) return;
    for (const SchemaStatement& index : indexes)
        if (!guarded([&] { apply(c.db, index); }))
            report(kIndexFailed.text({QStringLiteral("LOG"), index.sql}));
    const bool marksWithLog = !readSetting(iniPath, Keys::UpdateTableName, messageTable).isEmpty();
    if (const QString note = missingLogIndexNote(c.db, marksWithLog); !note.isEmpty())
        OperatorPanel::current().showMessage(kPrefix.text() + note);
}

// The answer columns and indexes go to the table the cycle writes to. One
// that is not there (yet) is said; the tick says it again when it reads it.
void upgradeMessageTable(SetupConnection& c, const QString& table, Failures& failures) {
    failures.run([&] {
        if (const auto step = c.dialect().addDateDefault()) apply(c.db, *step);
    });
    // A bad name is refused before anything is sent, at every tick; said here too.
    try {
        requireIdentifier(table, IdentifierRole::MessageTable);
    } catch (const OperatorError& e) {
        OperatorPanel::current().showMessage(kPrefix.text() + e.message());
        return;
    }
    const bool there = guarded([&] {
        c.dialect();  // an unreachable database is not tried again
        c.db.select(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    });
    if (!there && c.db.isOpen()) {
        OperatorPanel::current().showMessage(
            tx(u"Text.SchemaNoMessageTable",
               u"Şema: mesaj tablosu %1 yok; yanıt sütunları eklenmedi")
                .arg(table));
    } else {
        addAnswerColumns(c, table, failures);
    }
    if (there) createIndexes(c, table);
}
}  // namespace

void runSchemaSetup(Database& db, const QString& iniPath, const QString& tablesCreated,
                    const QString& messageTable) {
    SetupConnection c(db);
    if (tablesCreated == u"0") {
        const bool made = createTables(c);
        // A failed step counts as done only when the tables are there (made
        // before): a locked or unreachable database tries again next start.
        if (made || missingTables(c) == QStringList()) {
            writeSetting(iniPath, Keys::TablesCreated, QStringLiteral("1"));
            report(
                made
                    ? tx(u"Text.SchemaTablesMade", u"Şema: DTSMSJOBS ve SMS tabloları oluşturuldu")
                    : tx(u"Text.SchemaTablesThere", u"Şema: DTSMSJOBS ve SMS tabloları zaten var"));
        } else {
            report(tx(u"Text.SchemaTablesFailed",
                      u"Şema: DTSMSJOBS ve SMS tabloları oluşturulamadı; sonraki "
                      u"açılışta yeniden denenecek"));
        }
    } else {
        sayMissingTables(c);
    }
    for (SchemaView view : {SchemaView::ResSms, SchemaView::SmsRapor}) {
        const bool ok = guarded([&] { apply(db, c.dialect().createView(view)); });
        report((ok ? tx(u"Text.SchemaViewReady", u"Şema: %1 görünümü hazır")
                   : tx(u"Text.SchemaViewFailed", u"Şema: %1 görünümü kurulamadı"))
                   .arg(viewName(view)));
    }
    guarded([&] {
        if (const auto log = c.dialect().createLogTable()) {
            apply(db, *log);
            report(tx(u"Text.SchemaLogReady", u"Şema: LOG tablosu hazır"));
        }
    });
    prepareLogIndex(c, iniPath, messageTable);
    // Without it nothing is sent (each row's first write goes there), so a
    // failure here is said and the start goes on.
    const bool ledger = guarded([&] {
        c.dialect();
        DeliveryLedger(db).ensureTable();
    });
    report(ledger ? tx(u"Text.SchemaLedgerReady", u"Şema: TELVORA_DELIVERY tablosu hazır")
                  : tx(u"Text.SchemaLedgerFailed",
                       u"Şema: TELVORA_DELIVERY tablosu kurulamadı; gönderim yapılamaz"));
    Failures failures;
    upgradeMessageTable(c, messageTable, failures);
    failures.run(
        [&] { report(tx(u"Text.SchemaReady", u"Şema: hazır (%1)").arg(c.dialect().name())); });
    failures.raise();
}

QStringList answerColumnNames() {
    QStringList names;
    for (const AddedColumn& column : kAddedColumns) names << QString::fromUtf16(column.name);
    return names;
}

void addAnswerColumns(Database& db, const QString& messageTable) {
    SetupConnection c(db);
    Failures failures;
    addAnswerColumns(c, requireIdentifier(messageTable, IdentifierRole::MessageTable), failures);
    failures.raise();
}

bool hasLogIndex(Database& db) {
    try {
        return db.select(db.dialect().logIndexProbe()).next();
    } catch (const std::exception&) {
        return false;
    }
}

QString missingLogIndexNote(Database& db, bool marksWithLog) {
    if (!marksWithLog || hasLogIndex(db)) return {};
    // Without a LOG the report's own error tells what is wrong.
    if (!guarded([&] { db.select(QStringLiteral("SELECT KAYITNO FROM LOG WHERE 1=0")); }))
        return {};
    return tx(u"Text.LogIndexMissing",
              u"LOG tablosunda KAYITNO ile başlayan bir dizin yok: teslim raporu LOG tablosunu "
              u"her seferinde baştan sona okur. Dizini kurmak için veritabanında şunu "
              u"çalıştırın: %1")
        .arg(SqlDialect::logIndexStatement());
}
