// The logon dialog, and the legal notice that follows an accepted password.
#pragma once

#include "dialogs/IconDialog.h"

namespace ql {

class CKTAApp;
class CRegProfile;

/// When it is accepted, the user is logged on.
class CLoginDlg final : public IconDialog {
public:
    CLoginDlg(CKTAApp& app, QWidget* parent);

    void accept() override;

private:
    void OnNameChanged();
    bool CheckUser(const std::string& name, const std::string& password);

    CKTAApp& m_app;
    const bool m_administratorHasNoPassword;
    QLineEdit* const m_name;
    QLineEdit* const m_password;
};

/// True when the user continues, or has asked not to see the warning again.
bool ShowEntryWarning(CRegProfile& settings, QWidget* parent);

}  // namespace ql
