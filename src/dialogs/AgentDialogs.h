// The dialogs that choose where workstation users are learned, keep the list of domain-controller agents, and order
// the authentication sources.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "capture/names/AgentList.h"
#include "capture/names/GVCPClient.h"
#include "platform/WorkerThread.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace ql {

class CRegProfile;

/// What the dialogs may ask of the agent client.
struct AgentClientState {
    std::function<bool()> runs;
    /// May resolve the host's name, so it is asked on a thread of its own.
    std::function<AgentStatus(const AgentAddress&)> status;
};

/// Asks for the host and port of one agent.
class CAddAgentDlg final : public QDialog {
public:
    /// `others` are the other rows of the list; a given host is fixed.
    CAddAgentDlg(const QString& caption, const AgentAddress& agent, std::vector<AgentAddress> others, bool clientRuns,
                 QWidget* parent);

    AgentAddress Agent() const;

private:
    void accept() override;

    QLineEdit* const m_host;
    QSpinBox* const m_port;
    const std::vector<AgentAddress> m_others;
    const bool m_clientRuns;
};

class CWorkstationUsersDlg final : public QDialog {
public:
    CWorkstationUsersDlg(CRegProfile& settings, bool viewing, AgentClientState client, QWidget* parent);
    ~CWorkstationUsersDlg() override;

    /// After OK: whether the agent client must read the list again.
    bool Changed() const { return m_changed; }

private:
    enum Image { kConnected, kNotLoggedOn, kAdded };

    void accept() override;
    void UpdateButtons();
    void Add();
    void EditProperties();
    void Remove();
    void AddRow(const AgentAddress& agent, Image image);
    AgentAddress RowAgent(int row) const;
    std::vector<AgentAddress> Rows(int except = -1) const;
    void LookUpStatuses(std::vector<AgentAddress> agents);

    CRegProfile& m_settings;
    const bool m_viewing;
    const AgentClientState m_client;
    QRadioButton* const m_sniffing;
    QRadioButton* const m_agents;
    QTreeWidget* const m_list;
    QPushButton* const m_add;
    QPushButton* const m_properties;
    QPushButton* const m_remove;
    bool m_openedWithAgents = false;
    bool m_changed = false;
    WorkerThread m_lookup;
};

/// Orders the two authentication sources; byte i of the order is the source at priority i.
class CAuthOrderDlg final : public QDialog {
public:
    CAuthOrderDlg(std::array<uint8_t, 2> order, QWidget* parent);

    std::array<uint8_t, 2> Order() const { return m_order; }

private:
    void accept() override;
    void Move(int step);
    void UpdateButtons();

    QListWidget* const m_list;
    QPushButton* const m_up;
    QPushButton* const m_down;
    std::array<uint8_t, 2> m_order;
};

/// Runs the Define Workstation Users dialog; true after OK with a change.
bool RunWorkstationUsersDlg(CRegProfile& settings, bool viewing, AgentClientState client, QWidget* parent);

}  // namespace ql
