/*
 * Supplies one derived column of a DatasetModel from a snapshot of delivery ledger entries, keyed
 * by each row's key field. setEntries replaces the snapshot, recounts the held entries and
 * repaints the column, and value answers the display, tool-tip and decoration roles for each row.
 * One row at a time can be marked through setWaiting as waiting on a provider call; while it is
 * marked, its cell shows the wait instead of its ledger entry.
 */
#include "console/LedgerColumn.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <utility>

#include "console/DatasetModel.h"
#include "console/UiTexts.h"
#include "engine/Texts.h"

namespace {
using State = DeliveryEntry::State;

QIcon stateIcon(State state) {
    // A theme icon when the desktop theme has one, otherwise the style's standard message icon.
    const auto icon = [](const char* theme, QStyle::StandardPixmap standard) {
        return QIcon::fromTheme(QString::fromLatin1(theme),
                                QApplication::style()->standardIcon(standard));
    };
    switch (state) {
        case State::Held:
            return icon("dialog-warning", QStyle::SP_MessageBoxWarning);
        case State::Refused:
            return icon("dialog-error", QStyle::SP_MessageBoxCritical);
        case State::Unknown:
            return icon("dialog-question", QStyle::SP_MessageBoxQuestion);
        // Any other state, such as Sending or SentNotMarked, carries no icon.
        default:
            return {};
    }
}

constexpr TextDef kTitle{u"Text.ColumnHold", u"Bekleme"};

// Each state's word in the narrow column; its line in the tool tip is the
// ledger's word for it.
struct StateWord {
    State state;
    TextDef word;
};
// A state missing from this table shows an empty word.
constexpr StateWord kStateWords[] = {
    {State::Sending, {u"Text.HoldSending", u"Gönderiliyor"}},
    {State::Refused, {u"Text.HoldRefused", u"Red"}},
    {State::Unknown, {u"Text.HoldUnknown", u"Belirsiz"}},
    {State::SentNotMarked, {u"Text.HoldUnmarked", u"İşaretlenecek"}},
    {State::Held, {u"Text.HoldHeld", u"Bekletiliyor"}},
};

QString stateWord(State state) {
    for (const StateWord& w : kStateWords)
        if (w.state == state) return w.word.text();
    return {};
}

// The tool tip's lines.
constexpr TextDef kAttempts{u"Text.HoldAttempts", u"Deneme: %1"};
constexpr TextDef kLastAttempt{u"Text.HoldLastAttempt", u"Son deneme: %1"};
constexpr TextDef kLastError{u"Text.HoldLastError", u"Son hata: %1"};
constexpr TextDef kNextTry{u"Text.HoldNextTry", u"Sonraki deneme: %1"};
constexpr TextDef kRelease{u"Text.HoldRelease", u"\"Yeniden Gönder\" ile tekrar gönderilir."};
// The cell of the row whose provider call waits: %1 seconds so far.
constexpr TextDef kWaiting{u"Text.HoldWaiting", u"Gönderiliyor: %1 sn"};
}  // namespace

LedgerColumn::LedgerColumn(DatasetModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Registered once, at construction, under the title text; the model asks value for each cell
    // of the column.
    model_.addDerivedColumn({kTitle, [this](int row, int role) { return value(row, role); }});
}

void LedgerColumn::setEntries(QHash<QString, DeliveryEntry> entries) {
    entries_ = std::move(entries);
    held_ = 0;
    // held_ counts the Held entries so heldCount needs no scan; each comparison adds 0 or 1.
    for (const DeliveryEntry& e : std::as_const(entries_)) held_ += e.state == State::Held;
    // Every derived cell is repainted, since any row may have gained or lost an entry.
    model_.refreshDerivedColumns();
}

QString LedgerColumn::keyAt(int row) const {
    const Dataset& list = model_.dataset();
    const int column = list.fieldIndex(list.keyField());
    // Without a key field, every row maps to the empty key.
    return column < 0 ? QString() : list.valueAt(row, column).toString();
}

std::optional<DeliveryEntry> LedgerColumn::entryAt(int row) const {
    // Skips reading the key when there is nothing to match.
    if (entries_.isEmpty()) return std::nullopt;
    const auto it = entries_.constFind(keyAt(row));
    if (it == entries_.cend()) return std::nullopt;
    return *it;
}

QStringList LedgerColumn::heldKeys(const QList<int>& rows) const {
    QStringList keys;
    for (int row : rows) {
        const std::optional<DeliveryEntry> e = entryAt(row);
        // Several rows sharing one key give that key once, in row order.
        if (e && e->state == State::Held && !keys.contains(e->key)) keys << e->key;
    }
    return keys;
}

QStringList LedgerColumn::heldKeys() const {
    QStringList keys;
    for (const DeliveryEntry& e : std::as_const(entries_))
        if (e.state == State::Held) keys << e.key;
    // Sorted so that the result does not depend on hash order.
    keys.sort();
    return keys;
}

// A word a narrow column can show; the tool tip tells the rest.
QString LedgerColumn::shortText(const DeliveryEntry& entry) {
    QString text = stateWord(entry.state);
    // The count appears only from the second attempt on: 3 attempts add " ×3", and 1 attempt adds
    // nothing.
    if (entry.attempts > 1) text += QStringLiteral(" ×%1").arg(entry.attempts);
    // Only refused and unknown outcomes show the next try, as its hour and minute.
    if (entry.nextTry.isValid() && (entry.state == State::Refused || entry.state == State::Unknown))
        text += QStringLiteral(" → ") + entry.nextTry.toString(QStringLiteral("HH:mm"));
    return text;
}

QString LedgerColumn::toolTip(const DeliveryEntry& entry) {
    QStringList lines{DeliveryLedger::stateText(entry.state).text(),
                      kAttempts.text({QString::number(entry.attempts)})};
    if (entry.lastAttempt.isValid()) lines << kLastAttempt.text({Texts::when(entry.lastAttempt)});
    if (!entry.lastError.isEmpty()) lines << kLastError.text({entry.lastError});
    // A held row gets the release line instead of a next try, even when a next try is set.
    if (entry.state == State::Held)
        lines << kRelease.text();
    else if (entry.nextTry.isValid())
        lines << kNextTry.text({Texts::when(entry.nextTry)});
    return lines.join(u'\n');
}

void LedgerColumn::setWaiting(const QString& key, int seconds) {
    // Both the previous and the new waiting row are refreshed, so the old cell returns to its
    // ledger text; an empty key refreshes nothing.
    const QString before = std::exchange(waitingKey_, key);
    waitingSeconds_ = seconds;
    for (const QString& k : {before, key})
        if (!k.isEmpty()) model_.refreshDerivedColumns(model_.rowOfKey(k));
}

QVariant LedgerColumn::value(int row, int role) const {
    // Any other role, such as edit or alignment, gets nothing from this column.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole) return {};
    // The waiting row takes precedence over its ledger entry for all three roles.
    if (!waitingKey_.isEmpty() && keyAt(row) == waitingKey_) {
        const QString seconds = QString::number(waitingSeconds_);
        if (role == Qt::DisplayRole) return kWaiting.text({seconds});
        if (role == Qt::ToolTipRole) return WindowTexts::kCallWaiting.text({waitingKey_, seconds});
        return QIcon::fromTheme(QStringLiteral("appointment-soon"),
                                QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    }
    const std::optional<DeliveryEntry> e = entryAt(row);
    // A row without an entry shows an empty string rather than no value, and has no tool tip or
    // icon.
    if (!e) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole) return shortText(*e);
    if (role == Qt::ToolTipRole) return toolTip(*e);
    const QIcon icon = stateIcon(e->state);
    // A state without an icon returns an empty value rather than a null icon.
    return icon.isNull() ? QVariant() : QVariant(icon);
}
