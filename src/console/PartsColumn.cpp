#include "console/PartsColumn.h"

#include "console/DatasetModel.h"
#include "core/SmsParts.h"
#include "core/TextCatalog.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
constexpr TextDef kTitle{u"Text.ColumnParts", u"Parça"};
// %1: the encoding, %2: the units it takes, %3: the room left in the last part.
constexpr TextDef kTip{u"Text.PartsTip", u"%1, %2 birim, son parçada %3 boş"};
}  // namespace

PartsColumn::PartsColumn(DataModule& fdm, DatasetModel& model, QObject* parent)
    : QObject(parent), fdm_(fdm), model_(model) {
    model_.addDerivedColumn({kTitle, [this](int row, int role) { return value(row, role); }});
    // The text's column moves when the list opens with other columns.
    connect(&model_, &QAbstractItemModel::modelReset, this,
            [this] { textColumn_ = model_.dataset().fieldIndex(fdm_.settings().messageField); });
}

void PartsColumn::refresh() {
    // Peeked, not read: the window never writes the engine's keys.
    turkishShift_ = peekSetting(fdm_.settings().iniPath, Keys::TurkishShift.section.toString(),
                                Keys::TurkishShift.key.toString()) == u"1";
    textColumn_ = model_.dataset().fieldIndex(fdm_.settings().messageField);
    model_.refreshDerivedColumns();
}

int PartsColumn::partsOf(int row) const {
    if (textColumn_ < 0) return 1;
    return countSmsParts(model_.dataset().valueAt(row, textColumn_).toString(), turkishShift_)
        .parts;
}

QVariant PartsColumn::value(int row, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || textColumn_ < 0) return {};
    const SmsParts parts =
        countSmsParts(model_.dataset().valueAt(row, textColumn_).toString(), turkishShift_);
    if (role == Qt::DisplayRole) return parts.parts;
    return kTip.text({smsEncodingName(parts.encoding), QString::number(parts.units),
                      QString::number(parts.left)});
}
