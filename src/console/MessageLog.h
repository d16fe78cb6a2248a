#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

// What the engine and the window reported while the program runs: newest
// first, a repeat of a line already there folded into it with a count, the
// last kMaxLines kept.
class MessageLog : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Level { Error, Warning, Information };
    enum Column { Time, LevelColumn, Count, Text, ColumnCount };
    static constexpr int kMaxLines = 1000;

    struct Line {
        QDateTime first;
        QDateTime last;
        Level level;
        QString text;
        int count = 1;
    };

    explicit MessageLog(QObject* parent = nullptr);

    // Returns true when the line is new (not a repeat).
    bool add(Level level, const QString& text, const QDateTime& at = QDateTime::currentDateTime());
    const Line& line(int row) const { return lines_.at(row); }
    int size() const { return int(lines_.size()); }
    // The lines' text as copied: time, level, count, text, one line each.
    QString textOf(const QList<int>& rows) const;
    static QString levelName(Level level);
    // The same in the chosen language.
    static QString shownLevelName(Level level);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<Line> lines_;
};
