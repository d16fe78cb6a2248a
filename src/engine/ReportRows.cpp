#include "engine/ReportRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/SmsParts.h"
#include "store/DataModule.h"
#include "store/DispatcherLock.h"

namespace {
char16_t unit(QChar c) { return c.unicode(); }
char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

// Digits at [at, at + n) as a number; -1 when one is not a digit.
template <typename View>
int digits(View text, qsizetype at, qsizetype n) {
    if (text.size() < at + n) return -1;
    int value = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The day of a date text in the forms below, read by position: a report
// reads one or two for every row, and QDate::fromString costs more than the
// rest of the row.
template <typename View>
QDate dayOfText(View text) {
    const auto day = [](int y, int m, int d) {
        return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
    };
    if (text.size() >= 10 && unit(text[4]) == u'-' && unit(text[7]) == u'-')  // yyyy-MM-dd...
        return day(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (text.size() >= 10 && unit(text[2]) == u'.' && unit(text[5]) == u'.')  // MM.dd.yyyy
        return day(digits(text, 6, 4), digits(text, 0, 2), digits(text, 3, 2));
    if (text.size() >= 8)  // yyyyMMdd
        return day(digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2));
    return {};
}

// One query that joins LOG: any dialect, any key.
class JoinedRows final : public ReportRows {
public:
    JoinedRows(DataModule& fdm, const ReportSource& source, const QDate& since) {
        const SqlDialect& dialect = fdm.db.dialect();
        q_ = fdm.db.select(dialect.reportStatement(source), {dialect.reportSince(since)});
    }
    ~JoinedRows() override { q_.finish(); }  // no read stays open on the connection

    bool next() override {
        if (q_.next()) return true;
        if (q_.lastError().isValid()) raiseError(driverErrorText(q_.lastError()));
        return false;
    }
    int status() const override { return q_.value(1).toInt(); }
    QString key() const override { return q_.value(5).toString(); }
    QDate rowDay() const override { return reportDayOf(q_.value(0)); }
    QDate logDay() const override { return reportDayOf(q_.value(4)); }
    QString result() const override { return q_.value(2).toString(); }
    int parts(bool turkishShift) const override {
        return countSmsParts(q_.value(3).toString(), turkishShift).parts;
    }

private:
    QSqlQuery q_;
};

// A few result texts over many rows: each made a QString once.
class ResultTexts {
public:
    QString of(QByteArrayView utf8) {
        for (const auto& [bytes, text] : known_)
            if (bytes == utf8) return text;
        QString text = QString::fromUtf8(utf8);
        if (known_.size() < kKept) known_.emplace_back(utf8.toByteArray(), text);
        return text;
    }

private:
    static constexpr size_t kKept = 64;
    std::vector<std::pair<QByteArray, QString>> known_;
};

// The rows and, where the message table marks by statement, its LOG rows of
// sends, both in key order through SQLite's own interface: one pass over
// each, where a lookup a row would cost more than the rest of the report.
class SqliteRows final : public ReportRows {
public:
    SqliteRows(DataModule& fdm, const ReportSource& source, const QDate& since, bool withLog)
        : fdm_(fdm), withLog_(withLog) {
        const SqlDialect& dialect = fdm.db.dialect();
        rows_ = fdm.db.sqliteRead(dialect.reportRowsStatement(source, withLog),
                                  {dialect.reportSince(since)});
    }

    bool next() override {
        if (!rows_->next()) return false;
        if (withLog_) logDay_ = logDayOf(rows_->integer(4));
        return true;
    }
    int status() const override { return int(rows_->integer(1)); }
    QString key() const override { return QString::fromUtf8(rows_->text(4)); }
    std::optional<qint64> numericKey() const override {
        if (!rows_->isInteger(4)) return std::nullopt;
        return rows_->integer(4);
    }
    QDate rowDay() const override { return dayOfText(rows_->text(0).trimmed()); }
    QDate logDay() const override { return logDay_; }
    QString result() const override { return results_.of(rows_->text(2)); }
    int parts(bool turkishShift) const override {
        // A UTF-8 text is never shorter than its UTF-16 form.
        const QByteArrayView text = rows_->text(3);
        return text.size() <= kAlwaysOnePart
                   ? 1
                   : countSmsParts(QString::fromUtf8(text), turkishShift).parts;
    }

private:
    // LOG's "MM.dd.yyyy" as yyyyMMdd, so the latest is found across a year's
    // end; a date written otherwise is taken as it is. The joined read does
    // the same in SQL (sortableLogDate): the two paths must agree.
    static std::string sortable(QByteArrayView date) {
        if (date.size() < 3 || date[2] != '.') return std::string(date.data(), date.size());
        std::string out;
        for (QByteArrayView p : {part(date, 6, 4), part(date, 0, 2), part(date, 3, 2)})
            out.append(p.data(), p.size());
        return out;
    }
    // SQLite's substr on a text that may be shorter, from 0.
    static QByteArrayView part(QByteArrayView text, qsizetype from, qsizetype n) {
        if (from >= text.size()) return {};
        return text.sliced(from, std::min(n, text.size() - from));
    }

    // The LOG rows come in the order of the keys asked for: the cursor only
    // moves on. Only a LOG key written as the key's own digits is its row.
    QDate logDayOf(qint64 key) {
        if (!log_) {
            log_ = fdm_.db.sqliteRead(fdm_.db.dialect().reportLogStatement(), {key});
            logMore_ = log_->next();
        }
        while (logMore_ && log_->integer(0) < key) logMore_ = log_->next();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, key).ptr;
        const QByteArrayView written(digits, end - digits);
        std::string latest;  // short enough to stay off the heap
        bool found = false;
        for (; logMore_ && log_->integer(0) == key; logMore_ = log_->next()) {
            if (log_->text(1) != written || log_->isNull(2)) continue;
            std::string date = sortable(log_->text(2));
            if (!found || date > latest) latest = std::move(date);
            found = true;
        }
        return found ? dayOfText(QByteArrayView(latest.data(), qsizetype(latest.size())).trimmed())
                     : QDate();
    }

    DataModule& fdm_;
    bool withLog_;
    std::unique_ptr<SqliteRead> rows_;
    std::unique_ptr<SqliteRead> log_;
    bool logMore_ = false;
    QDate logDay_;
    mutable ResultTexts results_;
};

// The key is the table's rowid: its values are whole numbers, in the rowid's
// order. A name in brackets is compared without them.
bool keyIsRowid(DataModule& fdm, const ReportSource& source) {
    QSqlQuery q = fdm.db.select(
        QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?) WHERE pk>0"),
        {tableIdentity(source.table)});
    int keys = 0;
    bool integerKey = false;
    while (q.next()) {
        ++keys;
        integerKey = q.value(0).toString().toCaseFolded() == tableIdentity(source.keyField) &&
                     q.value(1).toString() == u"INTEGER";
    }
    q.finish();
    return keys == 1 && integerKey;
}
}  // namespace

std::unique_ptr<ReportRows> readReportRows(DataModule& fdm, const ReportSource& source,
                                           const QDate& since) {
    const SqlDialect& dialect = fdm.db.dialect();
    // Only SQLite's dialect has the statements, and only Qt's SQLite driver the handle.
    const bool fast = sqliteHandle(fdm.db.connection()) != nullptr &&
                      !dialect.reportRowsStatement(source, false).isEmpty() &&
                      (!source.withLog || keyIsRowid(fdm, source));
    if (fast) return std::make_unique<SqliteRows>(fdm, source, since, source.withLog);
    return std::make_unique<JoinedRows>(fdm, source, since);
}

QDate reportDayOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    const QString text = v.toString();
    return dayOfText(QStringView(text).trimmed());
}
