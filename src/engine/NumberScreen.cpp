#include "engine/NumberScreen.h"

#include "core/MobileNumber.h"
#include "core/OperatorPanel.h"
#include "engine/Texts.h"
#include "settings/Settings.h"

void NumberScreen::configure(const QString& iniPath) {
    hold_ = readSetting(iniPath, Keys::HoldNonMobile) == u"1";
    region_ = readSetting(iniPath, Keys::NumberRegion).trimmed();
    numbers_.setRegion(region_);
    known_.reset();
}

bool NumberScreen::regionKnown() {
    if (known_) return *known_;
    known_ = isKnownRegion(region_);
    if (*known_) {
        regionReported_.reset();
    } else if (regionReported_ != region_) {
        // A region the numbering plans do not know would flag every row: no check, said once.
        OperatorPanel::current().showMessage(Texts::unknownRegion(region_));
        regionReported_ = region_;
    }
    return *known_;
}

std::optional<QString> NumberScreen::holdReason(const QString& key, const QString& phone) {
    if (!regionKnown()) return std::nullopt;
    const QString reason = numbers_.reasonFor(phone);
    if (reason.isEmpty()) return std::nullopt;
    if (hold_) return Texts::notMobile(phone, reason);
    if (!reported_.contains(key)) {
        reported_.insert(key);
        // Information, not a fault: the row goes as it should.
        OperatorPanel::current().progress(Texts::notMobileSent(key, phone, reason));
    }
    return std::nullopt;
}
