// The Network page: the subnets of the local network and the two environment flags.
#pragma once

#include "dialogs/options/OptionsPage.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace ql {

class AddressEdit;

class CNetworkPage final : public OptionsPage {
public:
    explicit CNetworkPage(CKTAApp& app);

    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    void AddRow(const Subnet& subnet);
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void ResetFields();
    void UpdateButtons();
    std::vector<Subnet> Rows() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const CMyNetwork& m_network;
    AddressEdit* const m_address;
    AddressEdit* const m_mask;
    QTreeWidget* const m_list;
    QPushButton* const m_add;
    QPushButton* const m_remove;
    QPushButton* const m_edit;
    QCheckBox* const m_switchHub;
    QCheckBox* const m_dynamicIp;
};

}  // namespace ql
