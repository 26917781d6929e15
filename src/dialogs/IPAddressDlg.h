// IP Address: edits the list of IPv4 addresses of a site, typed or resolved from its name.
#pragma once

#include <QDialog>
#include <vector>

#include "platform/Address.h"

class QListWidget;
class QPushButton;

namespace ql {

class AddressEdit;

class CIPAddressDlg final : public QDialog {
public:
    /// The host name is also the title. Read-only shows the list and refuses every change with 11762.
    CIPAddressDlg(const std::string& host, bool showResolve, const std::vector<Ipv4Address>& addresses, bool readOnly,
                  QWidget* parent);

    /// In list order, after OK.
    const std::vector<Ipv4Address>& Addresses() const { return m_addresses; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RefuseReadOnly();
    void Add();
    void Remove();
    void TakeBack();
    void Resolve();
    void ShowAddresses(const std::vector<Ipv4Address>& addresses);
    void UpdateButtons();

    const std::string m_host;
    const bool m_readOnly;
    AddressEdit* const m_edit;
    QListWidget* const m_list;
    QPushButton* const m_add;
    QPushButton* const m_remove;
    std::vector<Ipv4Address> m_addresses;
};

}  // namespace ql
