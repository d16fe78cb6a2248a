/*
 * Guards edits to the message list. A before-post check refuses a row whose phone is blank unless
 * its status takes it out of sending. A question before the list is read again lets the operator
 * save, drop or keep a pending edit or new row.
 */
#include "console/ListEdits.h"

#include "console/DatasetModel.h"
#include "console/GridView.h"
#include "console/MessageBox.h"
#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "settings/AppSettings.h"

void refuseRowsWithoutPhone(DatasetModel& list, const AppSettings& settings) {
    Dataset& rows = list.dataset();
    rows.setBeforePost([&rows, &settings] {
        const QString& phone = settings.phoneField;
        // Only a row whose phone field exists and holds nothing but spaces goes on to the status
        // check.
        if (!rows.hasField(phone) || !rows.asString(phone).trimmed().isEmpty()) return;
        // A row taken out of sending (another status) may stay without a number.
        const QString& status = settings.statusField;
        // A blank status or "0" means pending. For example, status "2" with no phone is written,
        // while "0" or " " is refused.
        if (rows.hasField(status) && !rows.asString(status).trimmed().isEmpty() &&
            rows.asString(status).trimmed() != u"0")
            return;
        raiseError(ListEditTexts::kPhoneMissing.text().arg(phone));
    });
}

bool settlePendingEdit(QWidget* parent, GridView& grid, DatasetModel& list) {
    grid.commitEditor();
    Dataset& rows = list.dataset();
    // With the list closed or browsing, nothing is pending, so the caller may read the list again
    // at once.
    if (!rows.isOpen() || rows.state() == Dataset::State::Browse) return true;
    switch (MessageBox::question(parent, applicationTitle(), ListEditTexts::kUnsavedEdit.text())) {
        case MessageBox::Yes:
            return list.post();  // a refused save keeps the row and the list as they are
        case MessageBox::No:
            rows.cancel();
            OperatorPanel::current().showStatus({ListEditTexts::kEditDropped});
            return true;
        // Cancel and any other answer keep the edit, and the caller does not read the list.
        default:
            return false;
    }
}
