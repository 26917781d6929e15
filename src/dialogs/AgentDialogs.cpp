#include "dialogs/AgentDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/DialogButtons.h"
#include "controls/Guidance.h"
#include "controls/Help.h"
#include "controls/Icons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "core/Settings.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

constexpr int kMaxHostLength = 64;
constexpr int kHighestPort = 32000;
constexpr auto kLookupPatience = std::chrono::milliseconds(200);

constexpr const char* kSourceNames[] = {"NT Domain Authentication", "NT Remote Access Authentication"};

bool SameAgent(const AgentAddress& a, const AgentAddress& b) {
    return a.port == b.port && EqualsNoCase(a.host, b.host);
}

QIcon ImageIcon(int image) {
    switch (image) {
        case 0:
            return Icon("server", Tone::Good);
        case 1:
            return Icon("server", Tone::Muted);
        default:
            return Icon("add", Tone::Accent);
    }
}

}  // namespace

CAddAgentDlg::CAddAgentDlg(const QString& caption, const AgentAddress& agent, std::vector<AgentAddress> others,
                           bool clientRuns, QWidget* parent)
    : QDialog(parent),
      m_host(new QLineEdit),
      m_port(new QSpinBox),
      m_others(std::move(others)),
      m_clientRuns(clientRuns) {
    setWindowTitle(caption);
    m_host->setMaxLength(kMaxHostLength);
    m_host->setText(DisplayText(agent.host));
    m_host->setEnabled(agent.host.empty());
    m_port->setRange(1, kHighestPort);
    m_port->setValue(agent.port);

    auto* form = new QFormLayout;
    form->addRow("&Domain controller name", m_host);
    form->addRow("&Server port number", m_port);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(OkCancel(*this));
}

AgentAddress CAddAgentDlg::Agent() const {
    return {.host = m_host->text().trimmed().toStdString(), .port = static_cast<uint16_t>(m_port->value())};
}

void CAddAgentDlg::accept() {
    const AgentAddress agent = Agent();
    if (agent.host.empty()) {
        m_host->setFocus();
        return ShowWarning(this, QText(Str::DcNameEmpty));
    }
    // Another row that is this connection would be a second one to the same agent.
    const auto isAgent = [&](const AgentAddress& other) { return SameAgent(other, agent); };
    if (m_clientRuns && std::ranges::any_of(m_others, isAgent)) {
        return ShowWarning(this, QText(Str::ConnectionEstablished));
    }
    QDialog::accept();
}

CWorkstationUsersDlg::CWorkstationUsersDlg(CRegProfile& settings, bool viewing, AgentClientState client,
                                           QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_viewing(viewing),
      m_client(std::move(client)),
      m_sniffing(new QRadioButton("Use &sniffing")),
      m_agents(new QRadioButton("Use &domain controller agent(s)")),
      m_list(new GuidedTreeWidget("No domain controller is listed. Click Add to name one whose agent tells who is "
                                  "logged on where.")),
      m_add(new QPushButton("&Add")),
      m_properties(new QPushButton("&Properties")),
      m_remove(new QPushButton("&Remove")) {
    setWindowTitle("Define Workstation Users");
    SetHelpContext(this, help::WorkstationUsers);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QText(Str::DcNameColumn), QText(Str::PortColumn)});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    const AgentList stored = LoadAgentList(settings);
    m_openedWithAgents = stored.useAgents;
    (stored.useAgents ? m_agents : m_sniffing)->setChecked(true);
    for (const AgentAddress& agent : stored.agents) AddRow(agent, kNotLoggedOn);
    LookUpStatuses(stored.agents);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_properties, m_remove}) buttons->addWidget(button);
    buttons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list);
    listRow->addLayout(buttons);
    auto* group = new QGroupBox;
    group->setLayout(listRow);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_sniffing);
    column->addWidget(m_agents);
    column->addWidget(group);
    column->addWidget(OkCancel(*this));

    for (QRadioButton* radio : {m_sniffing, m_agents})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CWorkstationUsersDlg::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CWorkstationUsersDlg::EditProperties);
    connect(m_add, &QPushButton::clicked, this, &CWorkstationUsersDlg::Add);
    connect(m_properties, &QPushButton::clicked, this, &CWorkstationUsersDlg::EditProperties);
    connect(m_remove, &QPushButton::clicked, this, &CWorkstationUsersDlg::Remove);
    UpdateButtons();
}

CWorkstationUsersDlg::~CWorkstationUsersDlg() {
    // A name that the system is still resolving keeps the window waiting no longer.
    if (!m_lookup.Stop(kLookupPatience)) m_lookup.Abandon();
}

void CWorkstationUsersDlg::LookUpStatuses(std::vector<AgentAddress> agents) {
    if (!m_client.runs || !m_client.runs() || agents.empty()) return;
    // The thread owns all that it touches; the answers reach the rows only while the dialog lives.
    m_lookup = StartThread("agent status", [agents = std::move(agents), status = m_client.status,
                                            dialog = QPointer(this)](const std::stop_token& stop) {
        for (const AgentAddress& agent : agents) {
            if (stop.stop_requested()) return;
            if (status(agent) != AgentStatus::LoggedOn) continue;
            QMetaObject::invokeMethod(qApp, [dialog, agent] {
                if (!dialog) return;
                for (int row = 0; row < dialog->m_list->topLevelItemCount(); ++row) {
                    QTreeWidgetItem* item = dialog->m_list->topLevelItem(row);
                    if (SameAgent(dialog->RowAgent(row), agent) && item->data(0, Qt::UserRole) == kNotLoggedOn) {
                        item->setIcon(0, ImageIcon(kConnected));
                        item->setData(0, Qt::UserRole, kConnected);
                    }
                }
            });
        }
    });
}

void CWorkstationUsersDlg::AddRow(const AgentAddress& agent, Image image) {
    auto* item = new QTreeWidgetItem(m_list, {DisplayText(agent.host), QString::number(agent.port)});
    item->setIcon(0, ImageIcon(image));
    item->setData(0, Qt::UserRole, image);
}

AgentAddress CWorkstationUsersDlg::RowAgent(int row) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return {.host = item->text(0).toStdString(), .port = static_cast<uint16_t>(item->text(1).toUInt())};
}

std::vector<AgentAddress> CWorkstationUsersDlg::Rows(int except) const {
    std::vector<AgentAddress> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (row != except) rows.push_back(RowAgent(row));
    }
    return rows;
}

void CWorkstationUsersDlg::UpdateButtons() {
    const bool agents = m_agents->isChecked();
    const bool selected = m_list->currentItem() != nullptr && m_list->currentItem()->isSelected();
    m_list->setEnabled(agents);
    m_add->setEnabled(agents);
    m_properties->setEnabled(agents && selected);
    m_remove->setEnabled(agents && selected);
}

void CWorkstationUsersDlg::Add() {
    CAddAgentDlg dialog(QText(Str::AddDomainController), {}, Rows(), m_client.runs && m_client.runs(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const AgentAddress agent = dialog.Agent();
    const std::vector<AgentAddress> rows = Rows();
    if (std::ranges::any_of(rows, [&](const AgentAddress& row) { return EqualsNoCase(row.host, agent.host); })) {
        return ShowWarning(this, QText(Str::DomainControllerPresent, agent.host));
    }
    AddRow(agent, kAdded);
    m_list->setCurrentItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    m_changed = true;
    UpdateButtons();
}

void CWorkstationUsersDlg::EditProperties() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !m_properties->isEnabled()) return;
    const int selected = m_list->indexOfTopLevelItem(item);
    const AgentAddress before = RowAgent(selected);
    CAddAgentDlg dialog(QText(Str::EditDomainController), before, Rows(selected), m_client.runs && m_client.runs(),
                        this);
    if (dialog.exec() != QDialog::Accepted) return;
    const AgentAddress after = dialog.Agent();
    item->setText(0, DisplayText(after.host));
    item->setText(1, QString::number(after.port));
    m_list->setCurrentItem(item);
    if (!SameAgent(before, after)) m_changed = true;
    UpdateButtons();
}

void CWorkstationUsersDlg::Remove() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item) return;
    if (!Confirm(this, QText(Str::DeleteStationQuestion, item->text(0).toStdString()))) return;
    m_changed = true;
    delete item;
    UpdateButtons();
}

void CWorkstationUsersDlg::accept() {
    if (m_viewing) {
        ShowInformation(this, QText(Str::ViewOnlyOptions));
        return reject();
    }
    const AgentList list{.useAgents = m_agents->isChecked(), .agents = Rows()};
    if (list.useAgents && list.agents.empty()) return ShowWarning(this, QText(Str::NoDomainController));
    if (!SaveAgentList(m_settings, list)) {
        return ShowError(this, "The workstation users could not be saved, so nothing has changed.",
                         DisplayText(m_settings.FilePath().string()));
    }
    if (list.useAgents != m_openedWithAgents) m_changed = true;
    QDialog::accept();
}

bool RunWorkstationUsersDlg(CRegProfile& settings, bool viewing, AgentClientState client, QWidget* parent) {
    CWorkstationUsersDlg dialog(settings, viewing, std::move(client), parent);
    return dialog.exec() == QDialog::Accepted && dialog.Changed();
}

CAuthOrderDlg::CAuthOrderDlg(std::array<uint8_t, 2> order, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget), m_up(new QPushButton), m_down(new QPushButton), m_order(order) {
    setWindowTitle("Authentication agents order");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    for (const uint8_t source : order) {
        auto* item = new QListWidgetItem(kSourceNames[source % std::size(kSourceNames)], m_list);
        item->setIcon(Icon(source == 0 ? "network" : "server"));
        item->setData(Qt::UserRole, source);
    }
    m_up->setIcon(Icon("up"));
    m_up->setToolTip("Move up");
    m_down->setIcon(Icon("down"));
    m_down->setToolTip("Move down");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(OkCancel(*this));

    connect(m_up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { Move(1); });
    connect(m_list, &QListWidget::currentRowChanged, this, &CAuthOrderDlg::UpdateButtons);
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this, &CAuthOrderDlg::UpdateButtons);
    UpdateButtons();
}

void CAuthOrderDlg::Move(int step) {
    const int from = m_list->currentRow();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= m_list->count()) return;
    QListWidgetItem* item = m_list->takeItem(from);
    m_list->insertItem(to, item);
    m_list->setCurrentItem(item);
    m_list->setFocus();
    UpdateButtons();
}

void CAuthOrderDlg::UpdateButtons() {
    const int row = m_list->currentRow();
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
}

void CAuthOrderDlg::accept() {
    for (size_t i = 0; i < m_order.size(); ++i) {
        m_order[i] = static_cast<uint8_t>(m_list->item(static_cast<int>(i))->data(Qt::UserRole).toUInt());
    }
    QDialog::accept();
}

}  // namespace ql
