#pragma once

#include "core/TextCatalog.h"

class DatasetModel;
class GridView;
class QWidget;
struct AppSettings;

namespace ListEditTexts {
// %1: the phone field's name.
inline constexpr TextDef kPhoneMissing{
    u"Text.PhoneMissing",
    u"Satır kaydedilmedi: telefon numarası (%1) boş; numarasız bir mesaj gönderilemez. "
    u"Numarayı yazıp yeniden kaydedin ya da F5 ile satırdan vazgeçin."};
inline constexpr TextDef kUnsavedEdit{
    u"Text.UnsavedEdit",
    u"Listede kaydedilmemiş bir değişiklik var. Liste yeniden okunmadan önce kaydedilsin mi? "
    u"(Hayır: değişiklik bırakılır; İptal: listeye dönülür)"};
inline constexpr TextDef kEditDropped{u"Text.EditDropped", u"Kaydedilmemiş değişiklik bırakıldı."};
inline constexpr TextDef kStoppedForNew{u"Text.StoppedForNew",
                                        u"Yeni satır için gönderim durduruldu"};
inline constexpr TextDef kStoppedForNewStatus{
    u"Text.StoppedForNewStatus",
    u"Yeni satır için gönderim durduruldu: telefonu ve mesajı yazıp kaydedin (Ctrl+F2), "
    u"sonra \"Gönderimi Başlat\" ile gönderimi yeniden başlatın."};
}  // namespace ListEditTexts

// The window's message list refuses to write a pending row without a phone
// number (it could never be sent), saying so, and the row stays as typed.
void refuseRowsWithoutPhone(DatasetModel& list, const AppSettings& settings);

// Before the list is read again: a pending edit or new row is saved, dropped
// or kept as the operator answers. False: it stays, and the list is not read.
bool settlePendingEdit(QWidget* parent, GridView& grid, DatasetModel& list);
