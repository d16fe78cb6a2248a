#include "console/UiTexts.h"

#include <QAction>
#include <QHeaderView>
#include <QMetaProperty>
#include <QRegularExpression>

#include "engine/Texts.h"
#include "store/DeliveryLedger.h"

namespace {
const char* const kSourceProperty = "telvoraTurkishText";

struct Dictionary {
    QHash<QString, QString> texts;  // keys folded to lower case
};

Dictionary& dictionary() {
    static Dictionary d;
    return d;
}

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

// A language file's values lose their outer blanks; a text keeps those of its Turkish.
QString withEdgesOf(const QString& turkish, const QString& text) {
    qsizetype lead = 0, trail = 0;
    while (lead < turkish.size() && turkish[lead].isSpace()) ++lead;
    while (trail < turkish.size() - lead && turkish[turkish.size() - 1 - trail].isSpace()) ++trail;
    return turkish.left(lead) + text.trimmed() + turkish.right(trail);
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
}  // namespace

const std::vector<UiText>& uiTexts() {
    using State = DeliveryEntry::State;
    static const std::vector<UiText> texts = {
        {QStringLiteral("Text.Running"), Texts::kRunning},
        {QStringLiteral("Text.Stopped"), Texts::kStopped},
        {QStringLiteral("Text.CaptionStart"), Texts::kCaptionStart},
        {QStringLiteral("Text.CaptionStop"), Texts::kCaptionStop},
        {QStringLiteral("Text.StopFirst"), Texts::kStopFirst},
        {QStringLiteral("Text.NothingToSend"), Texts::kNothingToSend},
        {QStringLiteral("Text.CredentialsMissing"), Texts::kCredentialsMissing},
        {QStringLiteral("Text.Interval"), Texts::intervalLabel(QStringLiteral("%1"))},
        {QStringLiteral("Text.IntervalAtStart"), QStringLiteral("Süre : %1 sn")},
        {QStringLiteral("Text.TotalSent"), QStringLiteral(" Toplam %1 Adet SMS Gönderildi...")},
        {QStringLiteral("Text.RefusedCount"),
         QStringLiteral(" (%1 Adet SMS Sağlayıcı Tarafından Reddedildi)")},
        {QStringLiteral("Text.TookOver"), Texts::tookOver(QStringLiteral("%1"))},
        {QStringLiteral("Text.MarkedLate"), Texts::markedLate(QStringLiteral("%1"))},
        {QStringLiteral("Text.UnknownProvider"), Texts::unknownProvider(QStringLiteral("%1"))},
        {QStringLiteral("Text.PendingOpened"),
         QStringLiteral("Yeni Eklenen SMS Listesi Açıldı ...")},
        {QStringLiteral("Text.ArchiveOpening"), QStringLiteral("Arşiv Açılıyor ...")},
        {QStringLiteral("Text.NoRecords"), QStringLiteral("Kayıt Yok"), true},
        {QStringLiteral("Text.ConfirmClose"),
         QStringLiteral("Program kapatılacak ; Emin misiniz ?")},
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
         QStringLiteral("günlük dosyası yok: durum çubuğu ve mesaj kutuları; başsız kipte "
                        "standart çıktı, systemd altında sistem günlüğü (journalctl -u telvora)"),
         true},
        {QStringLiteral("Text.Close"), QStringLiteral("Kapat"), true},
        {QStringLiteral("Text.NoneHeld"), Texts::kNoneHeld},
        {QStringLiteral("Text.ReleaseAll"), Texts::kReleaseAll},
        {QStringLiteral("Text.Released"), Texts::kReleased},
        {QStringLiteral("Text.PartsLeft"),
         Texts::partsLeft(QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"))},
        {QStringLiteral("Text.Figures"),
         Texts::figures(QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"),
                        QStringLiteral("%4"), QStringLiteral("%5"))},
        {QStringLiteral("Text.FiguresHeld"), Texts::figuresHeld(QStringLiteral("%1"))},
        {QStringLiteral("Text.FiguresError"), Texts::kFiguresError},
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
    };
    return texts;
}

QString uiText(const QString& key) {
    for (const UiText& t : uiTexts())
        if (t.key == key) return UiLanguage::text(key, t.turkish);
    return key;
}

namespace UiLanguage {
void set(const QHash<QString, QString>& texts) {
    Dictionary& d = dictionary();
    d.texts.clear();
    for (auto it = texts.begin(); it != texts.end(); ++it) d.texts.insert(it.key().toLower(), *it);
}

void clear() { dictionary().texts.clear(); }

bool isTurkish() { return dictionary().texts.isEmpty(); }

QString text(const QString& key, const QString& turkish) {
    return dictionary().texts.value(key.toLower(), turkish);
}

QString localize(const QString& shown) {
    if (isTurkish() || shown.isEmpty()) return shown;
    QString result = shown;
    for (const UiText& t : uiTexts()) {
        const auto found = dictionary().texts.constFind(t.key.toLower());
        if (found == dictionary().texts.cend()) continue;
        if (t.whole) {
            if (result == t.turkish) result = *found;
            continue;
        }
        if (!t.turkish.contains(u'%')) {
            result.replace(t.turkish, withEdgesOf(t.turkish, *found));
            continue;
        }
        const QRegularExpressionMatch m = patternOf(t.turkish).match(result);
        if (!m.hasMatch()) continue;
        QStringList parts;
        for (int g = 1; g <= m.lastCapturedIndex(); ++g) parts << m.captured(g);
        result.replace(m.capturedStart(), m.capturedLength(),
                       withEdgesOf(t.turkish, fill(*found, parts)));
    }
    return result;
}
}  // namespace UiLanguage

void setLocalizedText(QObject* component, const QString& turkish) {
    component->setProperty(kSourceProperty, turkish);
    writeText(component, UiLanguage::localize(turkish));
}

void relocalize(QObject* root) {
    for (QObject* o : root->findChildren<QObject*>()) {
        const QVariant source = o->property(kSourceProperty);
        if (source.isValid()) writeText(o, UiLanguage::localize(source.toString()));
    }
    // Lists ask their models for titles and cells as they paint.
    for (auto* header : root->findChildren<QHeaderView*>())
        if (header->count() > 0)
            header->headerDataChanged(header->orientation(), 0, header->count() - 1);
    for (auto* view : root->findChildren<QAbstractItemView*>()) view->viewport()->update();
}
