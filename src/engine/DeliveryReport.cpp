/*
 * Builds the per-day delivery report for the configured message table and renders it as text rows,
 * an aligned terminal text or a CSV. buildDeliveryReport resolves the columns through sourceOf and
 * reads the table's ledger entries once into LedgerMarks. It then walks the rows from
 * readReportRows, and Tally files each one into the ReportDay of its date by its status and ledger
 * state. Totals are summed from the days afterwards. All three renderers build on reportCaptions
 * and reportRows, so a column added to ReportDay must go into kCaptions and rowOf in the same
 * position.
 */
#include "engine/DeliveryReport.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "engine/DeliveryResults.h"
#include "engine/ReportRows.h"
#include "gateways/ProviderCredit.h"
#include "settings/Settings.h"
#include "store/DataModule.h"
#include "store/DispatcherLock.h"
#include "store/Identifiers.h"
#include "store/SchemaSetup.h"

namespace {
// The date column the report groups by: the setting's, else GTARIH where the table has it.
QString reportDateField(DataModule& fdm, const QString& table) {
    const QString& date = fdm.settings().dateField;
    if (!date.isEmpty()) return requireIdentifier(date, IdentifierRole::DateField);
    const QString gtarih = QStringLiteral("GTARIH");
    if (fdm.db.connection().record(table).contains(gtarih)) return gtarih;
    // With neither the setting nor a GTARIH column the report cannot be split into days, so this
    // raises instead of falling back to no date field.
    raiseError(tx(u"Text.ReportNoDateField",
                  u"Rapor günlere ayrılamıyor: \"%1\" ayarı boş ve %2 tablosunda GTARIH sütunu yok")
                   .arg(Keys::DateField.key.toString(), table));
}

ReportSource sourceOf(DataModule& fdm) {
    const AppSettings& s = fdm.settings();
    ReportSource r;
    r.table = requireIdentifier(s.tableName, IdentifierRole::MessageTable);
    r.keyField = requireIdentifier(s.keyField, IdentifierRole::KeyField);
    r.statusField = requireIdentifier(s.statusField, IdentifierRole::StatusField);
    r.messageField = requireIdentifier(s.messageField, IdentifierRole::MessageField);
    r.dateField = reportDateField(fdm, r.table);
    // LOG rows are joined only when an update table is set, and the log index is looked up only
    // then.
    r.withLog = !s.updateTableName.isEmpty();
    r.logIndexed = r.withLog && hasLogIndex(fdm.db);
    return r;
}

// What the report reads of a row's ledger entry; a row without one has
// attempts 0 and no state.
struct LedgerMark {
    QString state;
    QDate lastAttempt;
    int attempts = 0;
};

// The entries that can change the report, in one read. A key written as a
// whole number is also kept as that number, so rows that have one find
// theirs without a text made for every row.
class LedgerMarks {
public:
    LedgerMarks(DataModule& fdm, const QString& table) {
        // Each result row gives key, state, last attempt and attempt count, in that column order;
        // a failed read raises after the loop with the driver's text.
        QSqlQuery q = fdm.db.select(fdm.db.dialect().reportLedgerStatement(), {table});
        while (q.next()) {
            const QString key = q.value(0).toString();
            const LedgerMark mark{q.value(1).toString().trimmed(), reportDayOf(q.value(2)),
                                  q.value(3).toInt()};
            byText_.insert(key, mark);
            bool whole = false;
            // Only keys that read back unchanged get a numeric entry: "42" does, while "042" or "
            // 42" do not, because a row keyed 42 must not pick up the entry of a different key
            // text.
            if (const qint64 n = key.toLongLong(&whole); whole && QString::number(n) == key)
                byNumber_.insert(n, mark);
        }
        if (q.lastError().isValid()) raiseError(driverErrorText(q.lastError()));
        q.finish();
    }

    // A row with a numeric key is looked up only by number, any other only by text; an empty
    // ledger answers no mark at once.
    const LedgerMark& of(const ReportRows& row) const {
        if (byText_.isEmpty()) return none_;
        if (const std::optional<qint64> n = row.numericKey()) {
            const auto it = byNumber_.constFind(*n);
            return it == byNumber_.cend() ? none_ : *it;
        }
        const auto it = byText_.constFind(row.key());
        return it == byText_.cend() ? none_ : *it;
    }

private:
    QHash<QString, LedgerMark> byText_;
    QHash<qint64, LedgerMark> byNumber_;
    // Returned by reference for rows without an entry: empty state, invalid date, attempts 0.
    const LedgerMark none_;
};

struct Tally {
    DeliveryReport& report;
    bool turkishShift;
    QHash<QString, std::optional<DeliveryOutcome>> outcomes;

    ReportDay* dayFor(const QDate& day) {
        // An invalid day or one outside the range gives nullptr and the row is not counted;
        // otherwise the index is the distance from `from`, so with `from` on the 1st the 3rd lands
        // in days[2].
        if (!day.isValid() || day < report.from || day > report.to) return nullptr;
        return &report.days[report.from.daysTo(day)];
    }

    // `requests`: the provider may have billed a row tried more than once.
    void sent(const QDate& day, const ReportRows& row, int requests) {
        ReportDay* d = dayFor(day);
        if (!d) return;
        ++d->sent;
        // A row sent without a ledger entry has attempts 0 and still counts one request; one tried
        // three times counts three.
        d->requests += std::max(1, requests);
        d->parts += row.parts(turkishShift);
        const QString result = row.result();
        const std::optional<DeliveryOutcome> outcome = outcomeOf(result);
        switch (outcome.value_or(DeliveryOutcome::Waiting)) {
            case DeliveryOutcome::Delivered:
                ++d->delivered;
                break;
            case DeliveryOutcome::NotDelivered:
                ++d->notDelivered;
                break;
            case DeliveryOutcome::Waiting:
                ++d->waiting;
                break;
        }
        // An unrecognised text is counted as waiting above and also listed under its trimmed form,
        // so "X " and "X" share one line of the unmapped list.
        if (!outcome) ++report.unmapped[result.trimmed()];
    }

    // A few result texts over many rows: each looked up once.
    std::optional<DeliveryOutcome> outcomeOf(const QString& result) {
        // The cache is keyed by the untrimmed text while deliveryOutcome trims, so texts differing
        // only in blanks are each looked up once.
        auto it = outcomes.constFind(result);
        if (it == outcomes.cend())
            it = outcomes.insert(result, deliveryOutcome(report.service, result));
        return *it;
    }

    void notSent(const QDate& day) {
        if (ReportDay* d = dayFor(day)) ++d->refusedOrHeld;
    }

    void unknown(const QDate& day, int requests) {
        if (ReportDay* d = dayFor(day)) {
            ++d->unknown;
            // Unlike sent, no minimum of one: an unknown row adds exactly the attempts its ledger
            // entry holds.
            d->requests += requests;
        }
    }
};

QString number(int n) { return QString::number(n); }

constexpr TextDef kCaptions[] = {
    {u"Text.ReportDay", u"Gün"},
    {u"Text.ReportSent", u"Gönderilen"},
    {u"Text.ReportDelivered", u"İletildi"},
    {u"Text.ReportNotDelivered", u"İletilmedi"},
    {u"Text.ReportWaiting", u"Sonuç Bekleniyor"},
    {u"Text.ReportUnknown", u"Sonucu Belirsiz"},
    {u"Text.ReportRefusedOrHeld", u"Reddedildi / Bekletiliyor"},
    {u"Text.ReportRequests", u"İstek"},
    {u"Text.ReportParts", u"Parça"},
};
constexpr TextDef kTotal{u"Text.ReportTotal", u"Toplam"};

QString in(ReportLanguage language, const TextDef& text) {
    return language == ReportLanguage::Turkish ? text.turkishText() : text.text();
}

QStringList rowOf(const QString& label, const ReportDay& d) {
    // The cell order must match kCaptions, not the field order of ReportDay (requests comes before
    // waiting there).
    return {label,
            number(d.sent),
            number(d.delivered),
            number(d.notDelivered),
            number(d.waiting),
            number(d.unknown),
            number(d.refusedOrHeld),
            number(d.requests),
            number(d.parts)};
}

QString csvField(QString text) {
    // A field holding the separator, a quote or a line break is quoted with inner quotes doubled:
    // a"b;c becomes "a""b;c".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}
}  // namespace

ReportDay& ReportDay::operator+=(const ReportDay& o) {
    sent += o.sent;
    delivered += o.delivered;
    notDelivered += o.notDelivered;
    waiting += o.waiting;
    unknown += o.unknown;
    requests += o.requests;
    refusedOrHeld += o.refusedOrHeld;
    parts += o.parts;
    return *this;
}

DeliveryReport buildDeliveryReport(DataModule& fdm, const QDate& from, const QDate& to) {
    // An invalid or reversed range raises before anything is read.
    if (!from.isValid() || !to.isValid() || from > to)
        raiseError(tx(u"Text.ReportBadRange", u"Rapor için geçerli bir tarih aralığı seçin"));
    const AppSettings& s = fdm.settings();
    // The trailing braces leave days, total and unmapped empty; the loop below adds one day per
    // date, so days[i] is `from` plus i.
    DeliveryReport report{from, to, s.tableName, providerServiceFor(s).name, {}, {}, {}};
    for (QDate d = from; d <= to; d = d.addDays(1)) report.days << ReportDay{d};
    const ReportSource source = sourceOf(fdm);
    const LedgerMarks ledger(fdm, tableIdentity(s.tableName));
    Tally tally{report, readSetting(s.iniPath, Keys::TurkishShift) == u"1"};
    // A row sent just after midnight may be dated the day before.
    const std::unique_ptr<ReportRows> rows = readReportRows(fdm, source, from.addDays(-1));
    // Only what a row's kind needs is read: a value costs a copy.
    while (rows->next()) {
        const int status = rows->status();
        const LedgerMark& mark = ledger.of(*rows);
        const auto attemptOr = [&] {
            return mark.lastAttempt.isValid() ? mark.lastAttempt : rows->rowDay();
        };
        // A status of 1 counts as sent whatever the ledger says; a row with neither that status
        // nor one of the ledger states below, such as a new pending row, goes into no column.
        if (status == 1 || mark.state == u"sent-not-marked") {
            const QDate logDay = rows->logDay();
            // The LOG row's day, when there is one, wins over the row's own date; a row read for
            // the day before `from` counts only if that day falls in the range.
            tally.sent(logDay.isValid() ? logDay : rows->rowDay(), *rows, mark.attempts);
        } else if (mark.state == u"unknown" || mark.state == u"sending") {
            tally.unknown(attemptOr(), mark.attempts);
        } else if (mark.state == u"refused" || mark.state == u"held") {
            tally.notSent(attemptOr());
        }
    }
    // The total is the sum of the days only, so rows whose day fell outside the range add nothing
    // to it.
    for (const ReportDay& d : report.days) report.total += d;
    return report;
}

QStringList reportCaptions(ReportLanguage language) {
    QStringList captions;
    for (const TextDef& c : kCaptions) captions << in(language, c);
    return captions;
}

QStringList reportRow(const ReportDay& day, ReportLanguage language) {
    return rowOf(
        day.day.isValid() ? day.day.toString(QStringLiteral("dd.MM.yyyy")) : in(language, kTotal),
        day);
}

QList<QStringList> reportRows(const DeliveryReport& report, ReportLanguage language) {
    QList<QStringList> rows;
    for (const ReportDay& d : report.days) rows << reportRow(d, language);
    rows << reportRow(report.total, language);
    return rows;
}

QString reportText(const DeliveryReport& report) {
    // Both use the Turkish default, so the terminal text keeps the Turkish captions.
    const QStringList captions = reportCaptions();
    const QList<QStringList> rows = reportRows(report);
    QList<qsizetype> widths;
    // Each column is as wide as its widest cell, caption included; the day column is left-aligned,
    // the numbers right-aligned, with two blanks between columns.
    for (const QString& c : captions) widths << c.size();
    for (const QStringList& r : rows)
        for (qsizetype i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], r[i].size());
    const auto line = [&](const QStringList& cells) {
        QStringList out{cells[0].leftJustified(widths[0])};
        for (qsizetype i = 1; i < cells.size(); ++i) out << cells[i].rightJustified(widths[i]);
        return out.join(QStringLiteral("  ")) + u'\n';
    };
    QString text =
        QStringLiteral("Teslim raporu: %1 tablosu, %2 - %3 (%4)\n")
            .arg(report.table, report.from.toString(QStringLiteral("dd.MM.yyyy")),
                 report.to.toString(QStringLiteral("dd.MM.yyyy")),
                 report.service.isEmpty() ? QStringLiteral("sağlayıcı yok") : report.service);
    text += line(captions);
    for (const QStringList& r : rows) text += line(r);
    if (!report.unmapped.isEmpty()) {
        text += QStringLiteral("Tanınmayan sonuç metinleri (sonuç bekleniyor sayıldı):\n");
        for (auto it = report.unmapped.cbegin(); it != report.unmapped.cend(); ++it)
            text += QStringLiteral("  \"%1\": %2 kayıt\n").arg(it.key()).arg(it.value());
    }
    return text;
}

QByteArray reportCsv(const DeliveryReport& report) {
    // The UTF-8 byte order mark, so spreadsheets read the Turkish letters as UTF-8; the first row
    // written is the Turkish captions.
    QByteArray out("\xEF\xBB\xBF");
    QList<QStringList> rows{reportCaptions()};
    rows += reportRows(report);
    for (const QStringList& r : rows) {
        QStringList fields;
        for (const QString& f : r) fields << csvField(f);
        out += fields.join(u';').toUtf8() + "\r\n";
    }
    return out;
}
