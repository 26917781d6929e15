#include "dialogs/StationDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/AddressEdit.h"
#include "controls/DialogButtons.h"
#include "controls/Icons.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"
#include "dialogs/PairListDlg.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

QFormLayout* StationForm(const StationTexts& texts, bool withName) {
    auto* form = new QFormLayout;
    form->addRow(QString("MAC address:"), PlainLabel(DisplayLine(texts.mac)));
    form->addRow(QString("IP address:"), PlainLabel(DisplayLine(texts.ip)));
    if (withName) form->addRow(QString("DNS name (nickname):"), PlainLabel(DisplayLine(texts.name)));
    return form;
}

QStringList MacFields(MacAddress mac) {
    QStringList fields;
    for (const uint8_t byte : mac.bytes) fields << QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
    return fields;
}

enum RouterColumn { kIpColumn, kMacColumn, kNameColumn };
constexpr int kRowRole = Qt::UserRole;

}  // namespace

CChangeMACAddressDlg::CChangeMACAddressDlg(CKTAApp& app, MacChangeSubject subject, std::optional<MacAddress> proposed,
                                           QWidget* parent)
    : QDialog(parent), m_app(app), m_subject(std::move(subject)), m_mac(new AddressEdit(AddressEdit::Kind::Mac)) {
    setWindowTitle("Change MAC Address");
    m_mac->SetTexts(MacFields(proposed.value_or(m_subject.mac)));
    auto* group = new QGroupBox("&Change MAC address to");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_mac);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(StationForm(m_subject.texts, true));
    layout->addWidget(group);
    layout->addWidget(OkCancel(*this));
    m_mac->Field(0)->setFocus();
}

void CChangeMACAddressDlg::accept() {
    const std::optional<MacAddress> mac = m_mac->Mac();
    if (!mac) {
        ShowWarning(this, "Please type all six bytes of the MAC address.");
        return;
    }
    const MacChangeRefusal refusal = CheckMacChange(m_app.Data(), m_subject, *mac);
    if (refusal == MacChangeRefusal::Unchanged) return QDialog::reject();
    if (refusal != MacChangeRefusal::None) {
        ShowWarning(this, DisplayText(RefusalText(refusal)));
        return;
    }
    if (m_subject.ErasesData() &&
        !Confirm(this,
                 "In order to change MAC address all the information on this station will be erased. "
                 "Continue?")) {
        return;
    }
    MacChangeOutcome outcome;
    RunLongWork(this, "Changing the MAC address...",
                [&](const Relabel&) { outcome = ChangeStationMac(m_app.Data(), m_subject, *mac); });
    if (outcome.keptSessions > 0) {
        ShowWarning(this, QString("%1 sessions of the station were kept, since their log files are in use or could "
                                  "not be deleted.")
                              .arg(outcome.keptSessions));
    }
    QDialog::accept();
}

CStationNicknameDlg::CStationNicknameDlg(CKTAApp& app, NicknameSubject subject, QWidget* parent)
    : QDialog(parent), m_app(app), m_subject(std::move(subject)), m_nickname(new QLineEdit) {
    setWindowTitle("Set Station Nickname");
    m_nickname->setMaxLength(static_cast<int>(kMaxStationName));
    m_nickname->setText(DisplayLine(m_subject.nickname));
    m_nickname->selectAll();
    QFormLayout* form = StationForm(m_subject.texts, false);
    form->addRow(QString("&Nickname:"), m_nickname);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(*this));
    m_nickname->setFocus();
}

void CStationNicknameDlg::accept() {
    const std::string nickname(Trim(m_nickname->text().toStdString()));
    if (!SetStationNickname(m_app.Data(), m_subject, nickname)) {
        ShowWarning(this, "The station is no longer known; its nickname could not be set.");
        return;
    }
    QDialog::accept();
}

CCheckRouterDlg::CCheckRouterDlg(CKTAApp& app, QWidget* parent)
    : QDialog(parent), m_app(app), m_list(new QTreeWidget), m_remove(new QPushButton("&Remove")) {
    setWindowTitle("Check Router");
    m_list->setHeaderLabels({"IP address", "MAC address", "DNS name (nickname)"});
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    m_list->setUniformRowHeights(true);
    m_list->setMinimumWidth(440);
    auto* newRouter = new QPushButton("&New...");
    auto* clearAll = new QPushButton("Clear &all");
    for (QPushButton* button : {newRouter, clearAll, m_remove}) button->setAutoDefault(false);
    auto* side = new QVBoxLayout;
    side->addWidget(newRouter);
    side->addWidget(clearAll);
    side->addWidget(m_remove);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(*this));
    connect(newRouter, &QPushButton::clicked, this, &CCheckRouterDlg::AddNew);
    connect(clearAll, &QPushButton::clicked, this, &CCheckRouterDlg::ClearAll);
    connect(m_remove, &QPushButton::clicked, this, &CCheckRouterDlg::ToggleRemoved);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &CCheckRouterDlg::OnCurrentChanged);
    Fill();
}

void CCheckRouterDlg::Fill() {
    m_rows = ListRouters(m_app.Data());
    for (int index = 0; index < static_cast<int>(m_rows.size()); ++index) AddRow(m_rows[index], index);
    m_list->sortByColumn(kNameColumn, Qt::AscendingOrder);
    // An address is shown whole; the names take the rest.
    for (const int column : {kIpColumn, kMacColumn}) m_list->resizeColumnToContents(column);
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    OnCurrentChanged();
    m_list->setFocus();
}

void CCheckRouterDlg::AddRow(const RouterRow& row, int index) {
    const StationTexts texts =
        DescribeStation(m_app.Data().network, row.ip, row.mac, row.station == kNoStation ? std::string() : row.name);
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(kIpColumn, row.ip.IsZero() ? QString() : DisplayLine(texts.ip));
    item->setText(kMacColumn, QString::fromStdString(row.mac.ToString()));
    item->setText(kNameColumn, texts.name.empty() ? QString("not resolved") : DisplayLine(texts.name));
    item->setIcon(kIpColumn, Icon("network", row.removed ? Tone::Muted : Tone::Plain));
    item->setData(kIpColumn, kRowRole, index);
}

void CCheckRouterDlg::OnCurrentChanged() {
    const QTreeWidgetItem* item = m_list->currentItem();
    m_remove->setEnabled(item != nullptr);
    const bool removed = item && m_rows.at(item->data(kIpColumn, kRowRole).toInt()).removed;
    m_remove->setText(removed ? "&Restore" : "&Remove");
}

void CCheckRouterDlg::ToggleRemoved() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item) return;
    RouterRow& row = m_rows.at(item->data(kIpColumn, kRowRole).toInt());
    row.removed = !row.removed;
    item->setIcon(kIpColumn, Icon("network", row.removed ? Tone::Muted : Tone::Plain));
    OnCurrentChanged();
    m_list->setFocus();
}

void CCheckRouterDlg::ClearAll() {
    m_cleared = true;
    m_rows.clear();
    m_list->clear();
    OnCurrentChanged();
}

void CCheckRouterDlg::AddNew() {
    QDialog dialog(this);
    dialog.setWindowTitle("New router");
    auto* mac = new AddressEdit(AddressEdit::Kind::Mac);
    auto* group = new QGroupBox("MAC address");
    (new QVBoxLayout(group))->addWidget(mac);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const MacAddress typed = mac->Mac().value_or(MacAddress{});
        switch (CheckNewRouter(m_rows, typed)) {
            case NewRouterRefusal::Zero:
                return ShowError(&dialog, "Router MAC address can't be 00:00:00:00:00:00");
            case NewRouterRefusal::Listed:
                return ShowError(&dialog, "Router with specified MAC address already exists");
            case NewRouterRefusal::None:
                dialog.accept();
        }
    });
    layout->addWidget(buttons);
    mac->Field(0)->setFocus();
    if (dialog.exec() != QDialog::Accepted) return;
    m_rows.push_back({.mac = *mac->Mac(), .table = StationSide::Client, .isNew = true});
    AddRow(m_rows.back(), static_cast<int>(m_rows.size()) - 1);
}

void CCheckRouterDlg::accept() {
    if (RefuseWhileViewing(m_app.IsViewing(), this)) return QDialog::reject();
    if (const std::optional<std::string> failure = ApplyRouters(m_app.Data(), m_rows, m_cleared)) {
        ShowWarning(this, DisplayText(*failure));
    }
    QDialog::accept();
}

bool RunChangeMacAddress(CKTAApp& app, Ipv4Address ip, MacAddress mac, std::optional<MacAddress> proposed,
                         QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    const MacChangeSubject subject = DescribeForMacChange(app.Data(), ip, mac);
    if (subject.IsRouter()) {
        ShowError(parent, DisplayText(RefusalText(MacChangeRefusal::Router)));
        return false;
    }
    if (!subject.IsKnown()) return false;
    return CChangeMACAddressDlg(app, subject, proposed, parent).exec() == QDialog::Accepted;
}

bool RunSetNickname(CKTAApp& app, StationSide side, StationId id, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    const std::optional<NicknameSubject> subject = DescribeForNickname(app.Data(), side, id);
    if (!subject) return false;
    return CStationNicknameDlg(app, *subject, parent).exec() == QDialog::Accepted;
}

bool RunCheckRouter(CKTAApp& app, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    return CCheckRouterDlg(app, parent).exec() == QDialog::Accepted;
}

bool HasRouters(CKTAApp& app) {
    return !ListRouters(app.Data()).empty();
}

}  // namespace ql
