/*
 * Lets the user switch the detection of each kind of violation on or off, and opens the alert that
 * belongs to a kind. The constructor loads one row per kind and remembers what each row held at
 * first; accepting the dialog writes back just the rows that differ. Row numbers and kinds
 * correspond throughout, so names, descriptions and settings must share one order.
 */
#include "stats/findings/SecurityPage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/ButtonListBox.h"
#include "controls/Help.h"
#include "controls/MessageBoxes.h"
#include "controls/Pane.h"
#include "controls/PlainText.h"
#include "core/strings/Statistics.h"
#include "core/strings/ViolationTexts.h"

namespace ql {
namespace {

constexpr int kDescriptionLines = 5;
/// A row's data is the stored setting itself, its off bit included.
static_assert(CButtonListBox::kOff == Options::kDetectionOff);

QLabel* MakeDescriptionLabel() {
    QLabel* label = PlainLabel();
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(8);
    // Fixed, so that texts of different length do not shift the layout. With a line spacing of 16
    // the height is 16 * 5 + 2 * 8 = 96.
    label->setFixedHeight(label->fontMetrics().lineSpacing() * kDescriptionLines + 2 * label->margin());
    return label;
}

}  // namespace

CSecurityPage::CSecurityPage(CKTAApp& app, FrameServices& frame, QWidget* parent)
    : QDialog(parent), m_app(app), m_frame(frame), m_kinds(new CButtonListBox) {
    setWindowTitle("Suspicious Network Activity Detection Rules");
    SetHelpContext(this, help::DetectionRules);
    for (size_t row = 0; row < kViolationKindCount; ++row) {
        const uint32_t setting = app.GetOptions().GetViolationSetting(ViolationKindAt(row));
        // The lower 16 bits are handed over as the row's value and the off state as a separate
        // flag.
        const int item = m_kinds->AddItem(QText(kViolationNames[row]), static_cast<uint16_t>(setting),
                                          setting >= Options::kDetectionOff);
        // Read back from the row rather than taken from the setting, so that StoreChanges later
        // compares like with like.
        m_shownAtFirst[row] = m_kinds->GetItemData(item);
    }

    QLabel* description = MakeDescriptionLabel();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlainLabel("Check what is to be detected. The button in a row opens its alert."));
    layout->addWidget(m_kinds);
    layout->addWidget(description);
    layout->addWidget(buttons);
    resize(500, 590);

    connect(m_kinds, &CButtonListBox::CurrentRowChanged, description, [description](int row) {
        // A negative row means that none is current; the last description then stays.
        if (row >= 0) description->setText(QText(Str::ViolationDescriptions[row]));
    });
    connect(m_kinds, &CButtonListBox::ActionClicked, this, &CSecurityPage::EditAlert);
    connect(m_kinds, &CButtonListBox::MenuRequested, this, &CSecurityPage::ShowMenu);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes after the connections, so that the description can follow the choice of the first row.
    m_kinds->SetCurrentRow(0);
    m_kinds->setFocus();
}

void CSecurityPage::accept() {
    // While viewing, nothing is stored, and the dialog ends as if it had been cancelled.
    if (m_app.IsViewing()) {
        ShowInformation(this, QText(Str::DetectionRulesViewOnly));
        return reject();
    }
    if (!StoreChanges()) ShowError(this, "The settings could not be saved.");
    // Pings need not be captured while nothing looks for them.
    m_app.GetEngine().grabber.SetMonitoredOnly();
    QDialog::accept();
}

void CSecurityPage::ShowMenu(int row, QPoint position) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot be a local object; it deletes itself when it
    // closes. Its actions hold the row by value for the same reason.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* disable = menu->addAction("&Disable", this, [this, row] { m_kinds->ToggleItem(row); });
    disable->setCheckable(true);
    // The check mark shows the off bit, the reverse of the box in the row, because the entry reads
    // "Disable".
    disable->setChecked(m_kinds->GetItemData(row) & CButtonListBox::kOff);
    menu->addAction("A&lert", this, [this, row] { EditAlert(row); });
    menu->popup(position);
}

void CSecurityPage::EditAlert(int row) {
    // The number of the kind also selects the special action to edit.
    m_frame.EditSpecialAction(this, static_cast<int>(ViolationKindAt(row)));
}

/// Only what the user changed: a kind that "stealth" blocking holds off must come back when that ends.
bool CSecurityPage::StoreChanges() {
    // A failure is remembered but does not end the loop, so the remaining changes are still
    // attempted.
    bool stored = true;
    for (size_t row = 0; row < kViolationKindCount; ++row) {
        const uint32_t setting = m_kinds->GetItemData(static_cast<int>(row));
        // A row switched off and on again equals its first value and is not written.
        if (setting != m_shownAtFirst[row])
            stored &= m_app.GetOptions().SetViolationSetting(ViolationKindAt(row), setting);
    }
    return stored;
}

}  // namespace ql
