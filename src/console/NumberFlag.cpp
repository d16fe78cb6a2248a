#include "console/NumberFlag.h"

#include <QApplication>
#include <QStyle>

#include "console/DatasetModel.h"
#include "core/MobileNumber.h"
#include "engine/Texts.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

NumberFlag::NumberFlag(DataModule& fdm, DatasetModel& model, QObject* parent)
    : QObject(parent),
      fdm_(fdm),
      model_(model),
      icon_(QIcon::fromTheme(QStringLiteral("dialog-warning"),
                             QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))) {
    model_.setCellFlag([this](int row, int column, int role) { return value(row, column, role); });
    // A reopened list may have other columns, and the region may have been edited.
    connect(&model_, &QAbstractItemModel::modelReset, this, &NumberFlag::reload);
}

void NumberFlag::reload() {
    phoneColumn_ = model_.dataset().fieldIndex(fdm_.settings().phoneField);
    // Peeked, not read: the window never writes the engine's keys.
    QString region = peekSetting(fdm_.settings().iniPath, Keys::NumberRegion.section.toString(),
                                 Keys::NumberRegion.key.toString())
                         .trimmed();
    if (region.isEmpty()) region = Keys::NumberRegion.defaultValue.toString();
    regionKnown_ = isKnownRegion(region);  // otherwise the engine says so in the pane
    numbers_.setRegion(region);
}

QVariant NumberFlag::value(int row, int column, int role) const {
    if (column != phoneColumn_ || !regionKnown_) return {};
    const QString phone = model_.dataset().valueAt(row, column).toString();
    const QString reason = numbers_.reasonFor(phone);
    if (reason.isEmpty()) return {};
    if (role == Qt::DecorationRole) return icon_;
    return Texts::notMobile(phone, reason);
}
