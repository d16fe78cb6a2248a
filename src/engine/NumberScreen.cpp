#include "engine/NumberScreen.h"

#include "core/MobileNumber.h"
#include "core/OperatorPanel.h"
#include "engine/Texts.h"
#include "settings/Settings.h"

void NumberScreen::configure(const QString& iniPath) {
    hold_ = readSetting(iniPath, Keys::HoldNonMobile) == u"1";
    region_ = readSetting(iniPath, Keys::NumberRegion).trimmed();
    if (!hold_ || isKnownRegion(region_)) {
        regionReported_.clear();
        return;
    }
    // A region the numbering plans do not know would hold every row: no check, said once.
    if (regionReported_ != region_)
        OperatorPanel::current().showMessage(Texts::unknownRegion(region_));
    regionReported_ = region_;
    hold_ = false;
}

std::optional<QString> NumberScreen::holdReason(const QString& phone) const {
    if (!hold_) return std::nullopt;
    const MobileCheck check = checkMobileNumber(phone, region_);
    if (check.canBeMobile) return std::nullopt;
    return Texts::notMobile(phone, check.reason);
}
