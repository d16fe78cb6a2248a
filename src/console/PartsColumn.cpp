#include "console/PartsColumn.h"

#include "console/DatasetModel.h"
#include "console/UiTexts.h"
#include "core/SmsParts.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

PartsColumn::PartsColumn(DataModule& fdm, DatasetModel& model, QObject* parent)
    : QObject(parent), fdm_(fdm), model_(model) {
    model_.addDerivedColumn({QStringLiteral("Parça"),
                             [this](int row, int role) { return value(row, role); },
                             QStringLiteral("Text.ColumnParts")});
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
    return uiText(QStringLiteral("Text.PartsTip"))
        .arg(smsEncodingName(parts.encoding))
        .arg(parts.units)
        .arg(parts.left);
}
