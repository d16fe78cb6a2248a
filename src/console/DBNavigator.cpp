/*
 * Builds a row of ten tool buttons and runs each button's action on the dataset behind a
 * DatasetModel. The model's reset, row, data and current-row signals call updateButtons, and run
 * calls it after every action. Enabled states therefore follow the dataset's open state, row
 * count, current row and edit state. Actions run through reportErrors. Delete asks for
 * confirmation first, and refresh reopens the table and returns to the row with the same key.
 */
#include "console/DBNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "console/DatasetModel.h"
#include "console/MessageBox.h"
#include "console/ReportErrors.h"
#include "core/TextCatalog.h"

namespace {
// One button: its object name, the glyph shown as its text, and the hint used as its tooltip and
// accessible name.
struct ButtonSpec {
    const char* name;
    const char16_t* glyph;
    TextDef hint;
};

// Indexed by Button, so the entries must stand in the enum's order; the array's size is Count.
constexpr std::array<ButtonSpec, DBNavigator::Count> kButtons = {{
    {"nbFirst", u"|◀", {u"Text.NavFirst", u"İlk kayıt"}},
    {"nbPrior", u"◀", {u"Text.NavPrior", u"Önceki kayıt"}},
    {"nbNext", u"▶", {u"Text.NavNext", u"Sonraki kayıt"}},
    {"nbLast", u"▶|", {u"Text.NavLast", u"Son kayıt"}},
    {"nbInsert", u"+", {u"Text.NavInsert", u"Kayıt ekle"}},
    {"nbDelete", u"−", {u"Text.NavDelete", u"Kaydı sil"}},
    {"nbEdit", u"▲", {u"Text.NavEdit", u"Kaydı düzenle"}},
    {"nbPost", u"✓", {u"Text.NavPost", u"Kaydet"}},
    {"nbCancel", u"✗", {u"Text.NavCancel", u"Vazgeç"}},
    {"nbRefresh", u"⟳", {u"Text.NavRefresh", u"Yenile"}},
}};
}  // namespace

DBNavigator::DBNavigator(DatasetModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("DBNavigator1"));
    setAccessibleName(tx(u"Text.Navigator", u"Kayıt gezgini"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int b = 0; b < Count; ++b) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kButtons[b].name));
        button->setText(QString::fromUtf16(kButtons[b].glyph));
        // The glyph is what shows; what the button does is its name.
        button->setToolTip(kButtons[b].hint.text());
        button->setAccessibleName(kButtons[b].hint.text());
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoRaise(true);
        // The index is captured by value, so each button runs its own action.
        connect(button, &QToolButton::clicked, this, [this, b] { run(Button(b)); });
        layout->addWidget(button, 1);
        buttons_[b] = button;
    }
    // Any change of the list, by the editor or by a job run, can change what is possible.
    connect(&model_, &QAbstractItemModel::modelReset, this, &DBNavigator::updateButtons);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &DBNavigator::updateButtons);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &DBNavigator::updateButtons);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &DBNavigator::updateButtons);
    connect(&model_, &DatasetModel::currentRowChanged, this, &DBNavigator::updateButtons);
    updateButtons();
}

void DBNavigator::updateButtons() {
    const Dataset& d = model_.dataset();
    const bool open = d.isOpen();
    const int rows = open ? d.recordCount() : 0;
    const int at = d.recNo();
    const bool editing = open && d.state() != Dataset::State::Browse;
    // In Button order: First and Prior need a row before the current one, and Next and Last need
    // one after it. Insert needs an open dataset, Delete needs some row, and Edit needs a row
    // while browsing. Post and Cancel need a pending edit, and Refresh needs an open dataset.
    // Example: with three rows and row 2 current, Next and Last are off.
    const std::array<bool, Count> enabled = {
        open && at > 0,
        open && at > 0,
        open && at < rows - 1,
        open && at<rows - 1, open, rows> 0,
        rows > 0 && !editing,
        editing,
        editing,
        open,
    };
    for (int b = 0; b < Count; ++b) buttons_[b]->setEnabled(enabled[b]);
}

void DBNavigator::run(Button b) {
    Dataset& d = model_.dataset();
    reportErrors([&] {
        switch (b) {
            case First:
                d.first();
                break;
            case Prior:
                d.moveTo(d.recNo() - 1);
                break;
            case Next:
                d.next();
                break;
            case Last:
                d.moveTo(d.recordCount() - 1);
                break;
            case Insert:
                d.append();
                break;
            case Delete:
                remove();
                break;
            case Edit:
                d.edit();
                break;
            case Post:
                d.post();
                break;
            case Cancel:
                d.cancel();
                break;
            case Refresh:
                refresh();
                break;
            case Count:
                break;
        }
    });
    // Runs whether or not the action failed.
    updateButtons();
}

void DBNavigator::remove() {
    if (!ConfirmBox(window(), tx(u"Text.ConfirmDelete", u"Kayıt silinsin mi?"))) return;
    model_.dataset().remove();
}

// Reads the table again and comes back to the same row when it is still there.
void DBNavigator::refresh() {
    Dataset& d = model_.dataset();
    // Any pending edit is posted before the dataset closes.
    d.post();
    const int keyColumn = d.fieldIndex(d.keyField());
    // The key of the current row. It is an invalid value when no row is current or the key field
    // is not a column, and then the loop below does not run.
    const QVariant key =
        d.recNo() >= 0 && keyColumn >= 0 ? d.valueAt(d.recNo(), keyColumn) : QVariant();
    d.close();
    d.open();
    // A linear search for the first row with the same key. When that row is gone, the current row
    // is wherever open left it.
    for (int row = 0; row < d.recordCount() && key.isValid(); ++row) {
        if (d.valueAt(row, keyColumn) != key) continue;
        d.moveTo(row);
        break;
    }
}
