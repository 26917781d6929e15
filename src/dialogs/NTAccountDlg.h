// NT Account: the local account under which an unattended run works, checked through PAM before it is stored.
#pragma once

#include <QDialog>

#include "platform/File.h"

class QComboBox;
class QLineEdit;

namespace ql {

class CKTAApp;

class CNTAccountDlg final : public QDialog {
public:
    /// The password fields open empty, whatever is stored. Tests name their own PAM configuration.
    CNTAccountDlg(CKTAApp& app, Path pamConfiguration, QWidget* parent);

    void accept() override;

private:
    CKTAApp& m_app;
    const Path m_pamConfiguration;
    QComboBox* const m_user;
    QLineEdit* const m_password;
    QLineEdit* const m_confirmation;
};

/// Refuses in a workspace opened for viewing. True when an account was stored.
bool RunNTAccountDlg(CKTAApp& app, QWidget* parent, const Path& pamConfiguration = {});

}  // namespace ql
