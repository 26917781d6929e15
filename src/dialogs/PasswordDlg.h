// The dialog in which the current user changes the password.
#pragma once

#include "dialogs/IconDialog.h"

namespace ql {

class CurrentUser;

/// When it is accepted, the new password is stored. An empty one means none.
class CPasswordDlg final : public IconDialog {
public:
    CPasswordDlg(CurrentUser& user, QWidget* parent);

    void accept() override;

private:
    CurrentUser& m_user;
    QLineEdit* const m_old = MakePasswordEdit();
    QLineEdit* const m_new = MakePasswordEdit();
    QLineEdit* const m_confirmation = MakePasswordEdit();
};

}  // namespace ql
