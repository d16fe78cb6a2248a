/*
 * Builds the list statements for two dialects, told apart by which singleton the dialect is. Each
 * function first checks the settings' table, key and status names through namesOf, which raises on
 * the first bad one. The function then puts those names into the SQL text, while typed values go
 * into Statement::values in the same order as their '?' marks. rows adds conditions one after
 * another: the status, a key bound for keyset paging, and one pattern condition for each non-blank
 * filter. Paging uses TOP on SQL Server and LIMIT elsewhere.
 */
#include "store/ListQuery.h"

#include "store/Identifiers.h"
#include "store/SqlDialect.h"

namespace ListQuery {
namespace {
// Dialects are compared by address, so only the shared sqlServer() instance counts as SQL Server.
bool isSqlServer(const SqlDialect& d) { return &d == &SqlDialect::sqlServer(); }

// The settings' names, refused unless they look like identifiers.
struct Names {
    QString table, key, status;
};

// Raises on the first bad name, in the order table, key, status.
Names namesOf(const AppSettings& s) {
    return {requireIdentifier(s.tableName, IdentifierRole::MessageTable),
            requireIdentifier(s.keyField, IdentifierRole::KeyField),
            requireIdentifier(s.statusField, IdentifierRole::StatusField)};
}

// Every letter that folds as `c` does, the Turkish i's together, as one class.
QString globClass(QChar c) {
    // Example 'a': folded "a", upper "A", lower "a", which gives "[aA]". Any letter that folds to
    // "i", and the dotted and dotless capital and small i, give the shared four-letter class.
    const QString folded = QString(c).toCaseFolded();
    if (folded == u"i" || c == QChar(0x0130) || c == QChar(0x0131))
        return QStringLiteral("[iI\u0130\u0131]");
    QString variants;
    // Only variants that are one character long are kept, because a class holds single characters;
    // a letter with no case partner stays bare.
    for (const QString& v : {QString(c), folded, QString(c).toUpper(), QString(c).toLower()})
        if (v.size() == 1 && !variants.contains(v)) variants += v;
    return variants.size() > 1 ? u'[' + variants + u']' : variants;
}

// GLOB matches the whole value, so the pattern is wrapped in '*' to find the text at any position.
QString globPattern(const QString& typed) {
    QString p = QStringLiteral("*");
    for (QChar c : typed) {
        // GLOB's special characters become one-character classes, so they match themselves: "a*"
        // becomes "*[aA][*]*".
        if (c == u'*' || c == u'?' || c == u'[')
            p += u'[' + QString(c) + u']';
        else if (c.isLetter())
            p += globClass(c);
        else
            p += c;
    }
    return p + u'*';
}

// Example "5%_" becomes "%5!%!_%". '!' is the escape named in condition, so it is escaped too, and
// '[' is escaped because LIKE reads it as a class.
QString likePattern(const QString& typed) {
    QString p = QStringLiteral("%");
    for (QChar c : typed) {
        if (c == u'!' || c == u'%' || c == u'_' || c == u'[') p += u'!';
        p += c;
    }
    return p + u'%';
}

QString condition(const SqlDialect& d, const QString& field) {
    // Filter fields come from the list's result columns, not from the settings, so they are quoted
    // instead of checked. The cast lets a numeric column be matched as text.
    const QString column = d.quoteIdentifier(field);
    return isSqlServer(d)
               ? QStringLiteral("CONVERT(nvarchar(max), %1) LIKE ? ESCAPE '!'").arg(column)
               : QStringLiteral("CAST(%1 AS TEXT) GLOB ?").arg(column);
}
}  // namespace

QString pattern(const SqlDialect& dialect, const QString& typed) {
    const QString text = typed.trimmed();
    return isSqlServer(dialect) ? likePattern(text) : globPattern(text);
}

Statement rows(const SqlDialect& d, const AppSettings& s, Kind kind, const QList<Filter>& filters,
               const QVariant& afterKey, int limit) {
    const Names n = namesOf(s);
    Statement st;
    // The archive newest first; the pending rows in the order they go out.
    const bool newestFirst = kind == Kind::Sent;
    QStringList where{QStringLiteral("%1=%2").arg(n.status, kind == Kind::Pending ? u"0" : u"1")};
    if (afterKey.isValid()) {
        where << n.key + (newestFirst ? QStringLiteral("<?") : QStringLiteral(">?"));
        st.values << afterKey;
    }
    for (const Filter& f : filters) {
        // Blank filters add neither a condition nor a value, so the '?' marks and values stay
        // aligned.
        if (f.text.trimmed().isEmpty()) continue;
        where << condition(d, f.field);
        st.values << pattern(d, f.text);
    }
    const bool paged = limit > 0;
    // The sent list is always ordered. The pending list is ordered only when paged, because a page
    // boundary needs a stable order.
    if (newestFirst)
        st.orderBy = n.key + QStringLiteral(" DESC");
    else if (paged)
        st.orderBy = n.key;
    const QString top =
        paged && isSqlServer(d) ? QStringLiteral("TOP (%1) ").arg(limit) : QString();
    st.sql = QStringLiteral("SELECT %1* FROM %2 WHERE %3").arg(top, n.table, where.join(u" AND "));
    if (!st.orderBy.isEmpty()) st.sql += QStringLiteral(" ORDER BY ") + st.orderBy;
    if (paged && !isSqlServer(d)) st.sql += QStringLiteral(" LIMIT %1").arg(limit);
    return st;
}

// One '?' per key; the dialect is not needed because no pattern is built.
Statement rowsWithKeys(const SqlDialect&, const AppSettings& s, const QVariantList& keys) {
    const Names n = namesOf(s);
    const QStringList marks(keys.size(), QStringLiteral("?"));
    return {
        QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)").arg(n.table, n.key, marks.join(u',')),
        keys,
        {}};
}

Statement count(const SqlDialect&, const AppSettings& s, Kind kind) {
    const Names n = namesOf(s);
    return {QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3")
                .arg(n.table, n.status, kind == Kind::Pending ? u"0" : u"1"),
            {},
            {}};
}

Statement sendsOn(const SqlDialect& d, const AppSettings& s, const QDate& day) {
    const Names n = namesOf(s);
    const QString& text = requireIdentifier(s.messageField, IdentifierRole::MessageField);
    // With no update table, rows are marked in place: they are counted by status 1 and a date in
    // [day, day+1). Without a date field the day cannot be told, so the statement is empty.
    if (s.updateTableName.isEmpty()) {
        if (s.dateField.isEmpty()) return {};
        const QString& date = requireIdentifier(s.dateField, IdentifierRole::DateField);
        return {QStringLiteral("SELECT %1 FROM %2 WHERE %3=1 AND %4>=? AND %4<?")
                    .arg(text, n.table, n.status, date),
                {d.reportSince(day), d.reportSince(day.addDays(1))},
                {}};
    }
    // LOG is the front office's on SQL Server: its day a date or text, KAYITNO text.
    if (isSqlServer(d))
        return {QStringLiteral("SELECT S.%1 FROM LOG L WITH (NOLOCK) LEFT JOIN %2 S WITH (NOLOCK) "
                               "ON S.%3=TRY_CONVERT(bigint, L.KAYITNO) WHERE "
                               "L.ISLEM='SMSGONDER' AND L.TARIH>=? AND L.TARIH<?")
                    .arg(text, n.table, n.key),
                {d.logDate(day), d.logDate(day.addDays(1))},
                {}};
    // Outside SQL Server, TARIH is matched to the day exactly and KAYITNO is compared as it is.
    return {QStringLiteral("SELECT S.%1 FROM LOG L LEFT JOIN %2 S ON S.%3=L.KAYITNO WHERE "
                           "L.ISLEM='SMSGONDER' AND L.TARIH=?")
                .arg(text, n.table, n.key),
            {d.logDate(day)},
            {}};
}

}  // namespace ListQuery
