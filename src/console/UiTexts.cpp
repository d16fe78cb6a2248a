#include "console/UiTexts.h"

#include <QAction>
#include <QHeaderView>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QWidget>

#include "console/ListEdits.h"
#include "console/StatusAlerts.h"
#include "console/StatusFigures.h"
#include "core/TextCatalog.h"
#include "engine/Texts.h"
#include "store/DeliveryLedger.h"

namespace {
const char* const kSourceProperty = "telvoraTurkishText";
const char* const kToolTipSource = "telvoraTurkishToolTip";

// "abc %1 def" as a pattern whose groups take the varying parts.
QRegularExpression patternOf(const QString& turkish) {
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    QString pattern;
    qsizetype at = 0;
    auto it = placeholder.globalMatch(turkish);
    while (it.hasNext()) {
        const auto m = it.next();
        pattern += QRegularExpression::escape(turkish.mid(at, m.capturedStart() - at));
        pattern +=
            m.capturedEnd() == turkish.size() ? QStringLiteral("(.*)") : QStringLiteral("(.*?)");
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(turkish.mid(at));
    return QRegularExpression(pattern);
}

// The template with %1, %2, ... replaced in one pass, so a part holding "%2" stays as it is.
QString fill(const QString& pattern, const QStringList& parts) {
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            out += parts.value(pattern[i + 1].digitValue() - 1);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void writeText(QObject* component, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
        return;
    }
    const QMetaObject* meta = component->metaObject();
    const int at = meta->indexOfProperty("text");
    if (at >= 0) meta->property(at).write(component, text);
}

UiText of(const TextDef& text) { return {text.key.toString(), text.turkishText()}; }
}  // namespace

const std::vector<UiText>& uiTexts() {
    using State = DeliveryEntry::State;
    static const std::vector<UiText> texts = {
        of(Texts::kRunning),
        of(Texts::kStopped),
        of(Texts::kCaptionStart),
        of(Texts::kCaptionStop),
        of(Texts::kStopFirst),
        of(Texts::kNothingToSend),
        of(Texts::kCredentialsMissing),
        of(Texts::kInterval),
        of(WindowTexts::kIntervalAtStart),
        of(WindowTexts::kPendingOpened),
        of(WindowTexts::kArchiveOpening),
        {QStringLiteral("Text.NoRecords"), QStringLiteral("Kayıt Yok"), true},
        of(WindowTexts::kConfirmClose),
        {QStringLiteral("Text.AccessRefused"), QStringLiteral("Yetki Şifreniz Hatalı")},
        {QStringLiteral("Text.PasswordSaved"), QStringLiteral("Yetki şifresi kaydedildi.")},
        {QStringLiteral("Text.PasswordCleared"), QStringLiteral("Yetki şifresi kaldırıldı.")},
        {QStringLiteral("Text.Ok"), QStringLiteral("Tamam"), true},
        {QStringLiteral("Text.Yes"), QStringLiteral("Evet"), true},
        {QStringLiteral("Text.No"), QStringLiteral("Hayır"), true},
        {QStringLiteral("Text.Cancel"), QStringLiteral("İptal"), true},
        {QStringLiteral("Text.About"), QStringLiteral("Hakkında"), true},
        {QStringLiteral("Text.AboutVersion"), QStringLiteral("Sürüm"), true},
        {QStringLiteral("Text.AboutSettings"), QStringLiteral("Ayar dosyası"), true},
        {QStringLiteral("Text.AboutDatabase"), QStringLiteral("Veritabanı"), true},
        {QStringLiteral("Text.AboutLanguage"), QStringLiteral("Dil dosyası"), true},
        {QStringLiteral("Text.AboutTurkish"), QStringLiteral("yok (Türkçe, yerleşik)"), true},
        {QStringLiteral("Text.AboutLog"), QStringLiteral("Günlük"), true},
        {QStringLiteral("Text.AboutLogTarget"),
         QStringLiteral("günlük dosyası yok: mesaj paneli ve durum çubuğu; pencerede de başsız "
                        "kipte de standart çıktı, systemd altında sistem günlüğü "
                        "(journalctl -u telvora)"),
         true},
        {QStringLiteral("Text.Close"), QStringLiteral("Kapat"), true},
        of(Texts::kNoneHeld),
        of(Texts::kReleaseAll),
        of(Texts::kReleased),
        of(Texts::kPartsLeft),
        // The status bar: its figures, what needs the operator, and the list's edits.
        of(FigureTexts::kPending),
        of(FigureTexts::kToday),
        of(FigureTexts::kNext),
        of(FigureTexts::kLast),
        of(FigureTexts::kError),
        of(AlertTexts::kHeld),
        {AlertTexts::kHeldTip.key.toString(), AlertTexts::kHeldTip.turkishText(), true},
        of(AlertTexts::kUnseen),
        {AlertTexts::kOpenPane.key.toString(), AlertTexts::kOpenPane.turkishText(), true},
        of(ListEditTexts::kPhoneMissing),
        of(ListEditTexts::kUnsavedEdit),
        of(ListEditTexts::kEditDropped),
        {ListEditTexts::kStoppedForNew.key.toString(), ListEditTexts::kStoppedForNew.turkishText(),
         true},
        of(ListEditTexts::kStoppedForNewStatus),
        {QStringLiteral("Text.Copy"), QStringLiteral("Kopyala"), true},
        {QStringLiteral("Text.LogFirst"), QStringLiteral("İlk: %1"), true},
        // Titles and cells the lists ask for by key as they paint.
        {QStringLiteral("Text.ColumnParts"), QStringLiteral("Parça"), true},
        {QStringLiteral("Text.ColumnHold"), QStringLiteral("Bekleme"), true},
        {QStringLiteral("Text.LogTime"), QStringLiteral("Zaman"), true},
        {QStringLiteral("Text.LogLevel"), QStringLiteral("Düzey"), true},
        {QStringLiteral("Text.LogCount"), QStringLiteral("Sayı"), true},
        {QStringLiteral("Text.LogText"), QStringLiteral("Mesaj"), true},
        {QStringLiteral("Text.LogError"), QStringLiteral("Hata"), true},
        {QStringLiteral("Text.LogWarning"), QStringLiteral("Uyarı"), true},
        {QStringLiteral("Text.LogInformation"), QStringLiteral("Bilgi"), true},
        {QStringLiteral("Text.PartsTip"), QStringLiteral("%1, %2 birim, son parçada %3 boş"), true},
        // The waiting column: a word per state, and its tool tip.
        {QStringLiteral("Text.HoldSending"), QStringLiteral("Gönderiliyor"), true},
        {QStringLiteral("Text.HoldRefused"), QStringLiteral("Red"), true},
        {QStringLiteral("Text.HoldUnknown"), QStringLiteral("Belirsiz"), true},
        {QStringLiteral("Text.HoldUnmarked"), QStringLiteral("İşaretlenecek"), true},
        {QStringLiteral("Text.HoldHeld"), QStringLiteral("Bekletiliyor"), true},
        {QStringLiteral("Text.StateSending"), DeliveryLedger::stateText(State::Sending), true},
        {QStringLiteral("Text.StateRefused"), DeliveryLedger::stateText(State::Refused), true},
        {QStringLiteral("Text.StateUnknown"), DeliveryLedger::stateText(State::Unknown), true},
        {QStringLiteral("Text.StateUnmarked"), DeliveryLedger::stateText(State::SentNotMarked),
         true},
        {QStringLiteral("Text.StateHeld"), DeliveryLedger::stateText(State::Held), true},
        {QStringLiteral("Text.StateReleased"), DeliveryLedger::stateText(State::Released), true},
        {QStringLiteral("Text.HoldAttempts"), QStringLiteral("Deneme: %1"), true},
        {QStringLiteral("Text.HoldLastAttempt"), QStringLiteral("Son deneme: %1"), true},
        {QStringLiteral("Text.HoldLastError"), QStringLiteral("Son hata: %1"), true},
        {QStringLiteral("Text.HoldNextTry"), QStringLiteral("Sonraki deneme: %1"), true},
        {QStringLiteral("Text.HoldRelease"),
         QStringLiteral("\"Yeniden Gönder\" ile tekrar gönderilir."), true},
        // A provider call that waits, and a provider that cannot be reached.
        {QStringLiteral("Text.HoldWaiting"), QStringLiteral("Gönderiliyor: %1 sn"), true},
        of(WindowTexts::kCallWaiting),
        {QStringLiteral("Text.FilterEdit"), QStringLiteral("Süzgeç: %1"), true},
        {QStringLiteral("Text.FilterClear"), QStringLiteral("Süzgeci temizle: %1"), true},
        // The jobs editor: a save it refuses, the field and what it takes.
        {QStringLiteral("Text.JobNotSaved"),
         QStringLiteral("Görev kaydedilmedi: \"%1\" alanı %2 bekliyor; yazılan: \"%3\"."), true},
        {QStringLiteral("Text.ExpectInteger"), QStringLiteral("bir tam sayı"), true},
        {QStringLiteral("Text.ExpectActive"), QStringLiteral("0 (pasif) ya da 1 (aktif)"), true},
        {QStringLiteral("Text.ExpectDateTime"),
         QStringLiteral("bir tarih ve saat (örnek: %1) ya da boş"), true},
    };
    return texts;
}

QString uiText(const QString& key) {
    for (const UiText& t : uiTexts())
        if (t.key == key) return UiLanguage::text(key, t.turkish);
    return key;
}

namespace UiLanguage {
void set(const QHash<QString, QString>& texts) { TextCatalog::set(texts); }

void clear() { TextCatalog::clear(); }

bool isTurkish() { return TextCatalog::isTurkish(); }

QString text(const QString& key, const QString& turkish) { return TextCatalog::text(key, turkish); }

QString localize(const QString& shown) {
    if (isTurkish() || shown.isEmpty()) return shown;
    QString result = shown;
    for (const UiText& t : uiTexts()) {
        QString found;
        if (!TextCatalog::find(t.key, &found)) continue;
        if (t.whole) {
            if (result == t.turkish) result = found;
            continue;
        }
        if (!t.turkish.contains(u'%')) {
            result.replace(t.turkish, TextCatalog::withEdges(t.turkish, found));
            continue;
        }
        const QRegularExpressionMatch m = patternOf(t.turkish).match(result);
        if (!m.hasMatch()) continue;
        QStringList parts;
        for (int g = 1; g <= m.lastCapturedIndex(); ++g) parts << m.captured(g);
        result.replace(m.capturedStart(), m.capturedLength(),
                       TextCatalog::withEdges(t.turkish, fill(found, parts)));
    }
    return result;
}
}  // namespace UiLanguage

void setLocalizedText(QObject* component, const QString& turkish) {
    component->setProperty(kSourceProperty, turkish);
    writeText(component, UiLanguage::localize(turkish));
}

void setLocalizedToolTip(QWidget* widget, const QString& turkish) {
    widget->setProperty(kToolTipSource, turkish);
    widget->setToolTip(UiLanguage::localize(turkish));
}

void relocalize(QObject* root) {
    for (QObject* o : root->findChildren<QObject*>()) {
        const QVariant source = o->property(kSourceProperty);
        if (source.isValid()) writeText(o, UiLanguage::localize(source.toString()));
        const QVariant tip = o->property(kToolTipSource);
        if (auto* w = qobject_cast<QWidget*>(o); w && tip.isValid())
            w->setToolTip(UiLanguage::localize(tip.toString()));
    }
    // Lists ask their models for titles and cells as they paint.
    for (auto* header : root->findChildren<QHeaderView*>())
        if (header->count() > 0)
            header->headerDataChanged(header->orientation(), 0, header->count() - 1);
    for (auto* view : root->findChildren<QAbstractItemView*>()) view->viewport()->update();
}
