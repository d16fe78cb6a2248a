/*
 * Keeps the console's messages as a table model with the newest row first. add either folds a
 * message with the same level and text into its existing row, raising its count, updating its last
 * time and moving it to the top, or prepends a new row and drops the oldest beyond kMaxLines. data
 * supplies each column's display text, tool tips and the level icon, and textOf renders chosen
 * rows as tab-separated lines for copying. kLevels and kTitles are indexed by the Level and Column
 * values, so their order must match those enums.
 */
#include "console/MessageLog.h"

#include <QApplication>
#include <QStyle>

#include "core/TextCatalog.h"

namespace {
// One format for the cell, the tool tip and the copied text, so all three show a time the same
// way.
const QString kTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// By level, in the order of Level.
constexpr TextDef kLevels[] = {
    {u"Text.LogError", u"Hata"},
    {u"Text.LogWarning", u"Uyarı"},
    {u"Text.LogInformation", u"Bilgi"},
};
// By column, in the order of Column.
constexpr TextDef kTitles[] = {
    {u"Text.LogTime", u"Zaman"},
    {u"Text.LogLevel", u"Düzey"},
    {u"Text.LogCount", u"Sayı"},
    {u"Text.LogText", u"Mesaj"},
};
// The time tool tip of a repeated line.
constexpr TextDef kFirst{u"Text.LogFirst", u"İlk: %1"};
}  // namespace

MessageLog::MessageLog(QObject* parent) : QAbstractTableModel(parent) {}

// On screen only: a copied line keeps the Turkish name.
QString MessageLog::shownLevelName(Level level) { return kLevels[int(level)].text(); }

// The fixed name, independent of the chosen language; textOf uses it.
QString MessageLog::levelName(Level level) { return kLevels[int(level)].turkishText(); }

bool MessageLog::add(Level level, const QString& text, const QDateTime& at) {
    // Since a repeat is always folded, no two rows share level and text, so at most one row can
    // match.
    for (int row = 0; row < lines_.size(); ++row) {
        if (lines_[row].level != level || lines_[row].text != text) continue;
        // Copied before the move because the row's index changes; the copy keeps first and text
        // and is written back at index 0.
        Line line = lines_[row];
        ++line.count;
        line.last = at;
        // Row 0 is already on top, and a move of row 0 to 0 is one beginMoveRows refuses, so it is
        // skipped.
        if (row > 0) {
            beginMoveRows({}, row, row, {}, 0);
            lines_.move(row, 0);
            endMoveRows();
        }
        lines_[0] = line;
        // All columns are reported because count, time and tool tip all change.
        emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
        return false;
    }
    beginInsertRows({}, 0, 0);
    lines_.prepend(Line{at, at, level, text, 1});
    endInsertRows();
    // With 1000 lines, the prepend makes 1001, so rows 1000 to 1000 are removed: only the oldest
    // goes.
    if (lines_.size() > kMaxLines) {
        beginRemoveRows({}, kMaxLines, int(lines_.size()) - 1);
        lines_.resize(kMaxLines);
        endRemoveRows();
    }
    return true;
}

QString MessageLog::textOf(const QList<int>& rows) const {
    QStringList out;
    for (const int row : rows) {
        // The caller's row order is kept; rows must be in range.
        const Line& l = lines_.at(row);
        out << QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(l.last.toString(kTimeFormat), levelName(l.level))
                   .arg(l.count)
                   .arg(l.text);
    }
    return out.join(u'\n');
}

int MessageLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

int MessageLog::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MessageLog::data(const QModelIndex& index, int role) const {
    // Guards against an index left over from before the list shrank.
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const Line& l = lines_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Time:
                return l.last.toString(kTimeFormat);
            case LevelColumn:
                return shownLevelName(l.level);
            case Count:
                // An empty count cell for a line seen once.
                return l.count > 1 ? QVariant(l.count) : QVariant();
            case Text:
                // Keeps each row to one line; the full text stays in the tool tip.
                return QString(l.text).replace(u'\n', QStringLiteral(" ⏎ "));
        }
    }
    if (role == Qt::ToolTipRole) {
        // For a repeat the time cell shows the last time and its tip the first; every other cell's
        // tip is the full text.
        if (index.column() == Time && l.count > 1)
            return kFirst.text({l.first.toString(kTimeFormat)});
        return l.text;
    }
    if (role == Qt::DecorationRole && index.column() == LevelColumn) {
        // Indexed by Level, in the same order as kLevels.
        static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxWarning,
                                                       QStyle::SP_MessageBoxInformation};
        return QApplication::style()->standardIcon(icons[int(l.level)]);
    }
    return {};
}

QVariant MessageLog::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Guards the index into kTitles.
    if (section < 0 || section >= ColumnCount) return {};
    return kTitles[section].text();
}
