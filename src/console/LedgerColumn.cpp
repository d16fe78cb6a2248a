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
        default:
            return {};
    }
}

// Each state's word in the narrow column and its line in the tool tip, by
// language key.
struct StateKeys {
    State state;
    const char16_t* word;
    const char16_t* line;
};
constexpr StateKeys kStateKeys[] = {
    {State::Sending, u"Text.HoldSending", u"Text.StateSending"},
    {State::Refused, u"Text.HoldRefused", u"Text.StateRefused"},
    {State::Unknown, u"Text.HoldUnknown", u"Text.StateUnknown"},
    {State::SentNotMarked, u"Text.HoldUnmarked", u"Text.StateUnmarked"},
    {State::Held, u"Text.HoldHeld", u"Text.StateHeld"},
    {State::Released, nullptr, u"Text.StateReleased"},
};

QString stateText(State state, bool word) {
    for (const StateKeys& k : kStateKeys)
        if (k.state == state) {
            const char16_t* key = word ? k.word : k.line;
            return key ? uiText(QString::fromUtf16(key)) : QString();
        }
    return {};
}
}  // namespace

LedgerColumn::LedgerColumn(DatasetModel& model, QObject* parent) : QObject(parent), model_(model) {
    model_.addDerivedColumn({QStringLiteral("Bekleme"),
                             [this](int row, int role) { return value(row, role); },
                             QStringLiteral("Text.ColumnHold")});
}

void LedgerColumn::setEntries(QHash<QString, DeliveryEntry> entries) {
    entries_ = std::move(entries);
    held_ = 0;
    for (const DeliveryEntry& e : std::as_const(entries_)) held_ += e.state == State::Held;
    model_.refreshDerivedColumns();
}

QString LedgerColumn::keyAt(int row) const {
    const Dataset& list = model_.dataset();
    const int column = list.fieldIndex(list.keyField());
    return column < 0 ? QString() : list.valueAt(row, column).toString();
}

std::optional<DeliveryEntry> LedgerColumn::entryAt(int row) const {
    if (entries_.isEmpty()) return std::nullopt;
    const auto it = entries_.constFind(keyAt(row));
    if (it == entries_.cend()) return std::nullopt;
    return *it;
}

QStringList LedgerColumn::heldKeys(const QList<int>& rows) const {
    QStringList keys;
    for (int row : rows) {
        const std::optional<DeliveryEntry> e = entryAt(row);
        if (e && e->state == State::Held && !keys.contains(e->key)) keys << e->key;
    }
    return keys;
}

QStringList LedgerColumn::heldKeys() const {
    QStringList keys;
    for (const DeliveryEntry& e : std::as_const(entries_))
        if (e.state == State::Held) keys << e.key;
    keys.sort();
    return keys;
}

// A word a narrow column can show; the tool tip tells the rest.
QString LedgerColumn::shortText(const DeliveryEntry& entry) {
    QString text = stateText(entry.state, true);
    if (entry.attempts > 1) text += QStringLiteral(" ×%1").arg(entry.attempts);
    if (entry.nextTry.isValid() && (entry.state == State::Refused || entry.state == State::Unknown))
        text += QStringLiteral(" → ") + entry.nextTry.toString(QStringLiteral("HH:mm"));
    return text;
}

QString LedgerColumn::toolTip(const DeliveryEntry& entry) {
    const auto line = [](const char* key, const QString& value) {
        return uiText(QString::fromLatin1(key)).arg(value);
    };
    QStringList lines{stateText(entry.state, false),
                      line("Text.HoldAttempts", QString::number(entry.attempts))};
    if (entry.lastAttempt.isValid())
        lines << line("Text.HoldLastAttempt", Texts::when(entry.lastAttempt));
    if (!entry.lastError.isEmpty()) lines << line("Text.HoldLastError", entry.lastError);
    if (entry.state == State::Held)
        lines << uiText(QStringLiteral("Text.HoldRelease"));
    else if (entry.nextTry.isValid())
        lines << line("Text.HoldNextTry", Texts::when(entry.nextTry));
    return lines.join(u'\n');
}

void LedgerColumn::setWaiting(const QString& key, int seconds) {
    const QString before = std::exchange(waitingKey_, key);
    waitingSeconds_ = seconds;
    for (const QString& k : {before, key})
        if (!k.isEmpty()) model_.refreshDerivedColumns(model_.rowOfKey(k));
}

QVariant LedgerColumn::value(int row, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole) return {};
    if (!waitingKey_.isEmpty() && keyAt(row) == waitingKey_) {
        const QString seconds = QString::number(waitingSeconds_);
        if (role == Qt::DisplayRole) return uiText(QStringLiteral("Text.HoldWaiting")).arg(seconds);
        if (role == Qt::ToolTipRole)
            return WindowTexts::kCallWaiting.text().arg(waitingKey_, seconds);
        return QIcon::fromTheme(QStringLiteral("appointment-soon"),
                                QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    }
    const std::optional<DeliveryEntry> e = entryAt(row);
    if (!e) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole) return shortText(*e);
    if (role == Qt::ToolTipRole) return toolTip(*e);
    const QIcon icon = stateIcon(e->state);
    return icon.isNull() ? QVariant() : QVariant(icon);
}
