#include "dialogs/options/NetworkPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "dialogs/StationDialogs.h"

#include "app/KTAApp.h"
#include "controls/AddressEdit.h"
#include "controls/Guidance.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

const QStringList kFreshMask{"255", "255", "255", "0"};

QString Dotted(Ipv4Address address) {
    return QString::fromStdString(address.ToString());
}

}  // namespace

CNetworkPage::CNetworkPage(CKTAApp& app)
    : m_network(app.Data().network),
      m_address(new AddressEdit(AddressEdit::Kind::Ipv4)),
      m_mask(new AddressEdit(AddressEdit::Kind::Ipv4)),
      m_list(new GuidedTreeWidget("No local network is defined, so every address counts as local and as external. "
                                  "Type a subnet above and click Add.")),
      m_add(new QPushButton("A&dd")),
      m_remove(new QPushButton("&Remove")),
      m_edit(new QPushButton("&Edit")),
      m_switchHub(new QCheckBox("Switching &HUB environment")),
      m_dynamicIp(new QCheckBox("D&ynamic IP environment")) {
    auto* definition = new QGroupBox("Network definition");
    auto* grid = new QGridLayout(definition);
    auto* addressLabel = BuddyLabel("&IP address:", m_address);
    auto* maskLabel = BuddyLabel("&Subnet mask:", m_mask);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(maskLabel, 1, 0);
    grid->addWidget(m_mask, 1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_remove, m_edit}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    grid->addWidget(m_list, 2, 0, 1, 2);
    grid->addLayout(buttons, 0, 2, 3, 1);

    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QText(Str::IpAddressColumn), QText(Str::SubnetMaskColumn)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->installEventFilter(this);

    auto* environment = new QGroupBox("Environment");
    auto* flags = new QVBoxLayout(environment);
    flags->addWidget(m_switchHub);
    flags->addWidget(m_dynamicIp);
    auto* routers = new QPushButton("R&outers...");
    routers->setAutoDefault(false);
    routers->setToolTip("Correct which stations count as routers");
    routers->setEnabled(HasRouters(app));
    connect(routers, &QPushButton::clicked, this, [this, &app, routers] {
        RunCheckRouter(app, this);
        routers->setEnabled(HasRouters(app));
    });
    auto* routerRow = new QHBoxLayout;
    routerRow->addStretch();
    routerRow->addWidget(routers);
    flags->addLayout(routerRow);

    auto* column = new QVBoxLayout(this);
    column->addWidget(definition);
    column->addWidget(environment);
    // A subnet typed whole is added with Tab and Space, before the list that it joins.
    QWidget* const order[] = {m_mask->Field(3), m_add, m_list, m_remove, m_edit, m_switchHub};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    const NetworkDefinition& live = m_network.Definition();
    for (const Subnet& subnet : live.subnets) AddRow(subnet);
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    m_switchHub->setChecked(live.switchHubEnv);
    m_dynamicIp->setChecked(live.dynamicIpAssignment);
    ResetFields();

    connect(m_address, &AddressEdit::Changed, this, &CNetworkPage::UpdateButtons);
    connect(m_mask, &AddressEdit::Changed, this, &CNetworkPage::UpdateButtons);
    connect(m_add, &QPushButton::clicked, this, &CNetworkPage::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CNetworkPage::OnRemove);
    connect(m_edit, &QPushButton::clicked, this, &CNetworkPage::OnEdit);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CNetworkPage::OnEdit);
    UpdateButtons();
}

void CNetworkPage::AddRow(const Subnet& subnet) {
    auto* row = new QTreeWidgetItem(m_list, {Dotted(subnet.address), Dotted(subnet.mask)});
    m_list->setCurrentItem(row);
    m_list->scrollToItem(row);
}

void CNetworkPage::ResetFields() {
    m_address->SetTexts({});
    m_mask->SetTexts(kFreshMask);
}

void CNetworkPage::UpdateButtons() {
    m_add->setEnabled(m_address->IsComplete() && m_mask->IsComplete());
    const bool hasRows = m_list->topLevelItemCount() > 0;
    m_remove->setEnabled(hasRows);
    m_edit->setEnabled(hasRows);
    m_dynamicIp->setEnabled(hasRows);
}

void CNetworkPage::OnAdd() {
    const std::optional<Ipv4Address> address = m_address->Ipv4();
    const std::optional<Ipv4Address> mask = m_mask->Ipv4();
    if (!address || !mask) return;
    AddRow({*address, *mask});
    ResetFields();
    m_address->setFocus();
    UpdateButtons();
}

void CNetworkPage::OnRemove() {
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row) return;
    const int index = m_list->indexOfTopLevelItem(row);
    delete row;
    if (m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(std::max(index - 1, 0)));
    } else {
        m_dynamicIp->setChecked(false);
        m_address->setFocus();
    }
    UpdateButtons();
}

void CNetworkPage::OnEdit() {
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row) return;
    m_address->SetTexts(row->text(0).split('.'));
    m_mask->SetTexts(row->text(1).split('.'));
    OnRemove();
    m_address->Field(0)->setFocus();
    m_address->Field(0)->selectAll();
}

bool CNetworkPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        return true;
    }
    return OptionsPage::eventFilter(watched, event);
}

std::vector<Subnet> CNetworkPage::Rows() const {
    std::vector<Subnet> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        rows.push_back({Ipv4Address::Parse(row->text(0).toStdString()).value_or(Ipv4Address()),
                        Ipv4Address::Parse(row->text(1).toStdString()).value_or(Ipv4Address())});
    }
    return rows;
}

std::optional<QString> CNetworkPage::Refusal() {
    // A pair that is typed whole counts as added, wherever the user goes.
    if (m_add->isEnabled()) OnAdd();
    const NetworkDefinition& live = m_network.Definition();
    if (m_list->topLevelItemCount() == 0 &&
        (!live.subnets.empty() || live.dynamicIpAssignment != m_dynamicIp->isChecked())) {
        m_address->Field(0)->setFocus();
        m_address->Field(0)->selectAll();
        return QText(Str::DefineLocalNetwork);
    }
    return std::nullopt;
}

void CNetworkPage::Store(PageStore& store) {
    if (store.network.switchHubEnv != m_switchHub->isChecked()) store.changes.Raise(ChangeLevel::Restart);
    store.network.switchHubEnv = m_switchHub->isChecked();
    // The runner compares it with the network in force, and leaves the data alone when they agree.
    store.changes.SetNetwork({.subnets = Rows(), .dynamicIpAssignment = m_dynamicIp->isChecked()});
}

}  // namespace ql
