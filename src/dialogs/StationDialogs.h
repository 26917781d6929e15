// The dialogs that correct what the engine has learnt of stations: Change MAC Address, Set Station Nickname and Check
// Router with its New router dialog.
#pragma once

#include <QDialog>

#include "app/stations/StationEdits.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace ql {

class AddressEdit;
class CKTAApp;

class CChangeMACAddressDlg final : public QDialog {
public:
    /// `proposed` is shown as the new MAC when given, else the station's own.
    CChangeMACAddressDlg(CKTAApp& app, MacChangeSubject subject, std::optional<MacAddress> proposed, QWidget* parent);

    void accept() override;

private:
    CKTAApp& m_app;
    const MacChangeSubject m_subject;
    AddressEdit* const m_mac;
};

class CStationNicknameDlg final : public QDialog {
public:
    CStationNicknameDlg(CKTAApp& app, NicknameSubject subject, QWidget* parent);

    void accept() override;

private:
    CKTAApp& m_app;
    const NicknameSubject m_subject;
    QLineEdit* const m_nickname;
};

class CCheckRouterDlg final : public QDialog {
public:
    CCheckRouterDlg(CKTAApp& app, QWidget* parent);

    void accept() override;

private:
    void Fill();
    void AddRow(const RouterRow& row, int index);
    void OnCurrentChanged();
    void ToggleRemoved();
    void ClearAll();
    void AddNew();

    CKTAApp& m_app;
    std::vector<RouterRow> m_rows;
    bool m_cleared = false;
    QTreeWidget* const m_list;
    QPushButton* const m_remove;
};

/// Each refuses in a workspace opened for viewing, before it shows anything. True when something changed.
bool RunChangeMacAddress(CKTAApp& app, Ipv4Address ip, MacAddress mac, std::optional<MacAddress> proposed,
                         QWidget* parent);
bool RunSetNickname(CKTAApp& app, StationSide side, StationId id, QWidget* parent);
bool RunCheckRouter(CKTAApp& app, QWidget* parent);
/// Whether either table has a router slot, for the button that opens Check Router.
bool HasRouters(CKTAApp& app);

}  // namespace ql
