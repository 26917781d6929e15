// Send Email Notification: tells the owners of monitored mail addresses that their mail is monitored.
#pragma once

#include <QDialog>

#include "protocols/addresses/AddrTable.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ql {

class CheckRowsView;
class CKTAApp;

class CEmailNotifyDlg final : public QDialog {
public:
    CEmailNotifyDlg(CKTAApp& app, QWidget* parent);

    void accept() override;
    void reject() override;

private:
    void UpdateSend();

    CKTAApp& m_app;
    std::vector<AddressChoice> m_choices;
    CheckRowsView* const m_recipients;
    QLineEdit* const m_subject;
    QPlainTextEdit* const m_body;
    QPushButton* m_send = nullptr;
};

/// Whether there are addresses to notify and the notice is wanted: the command's state.
bool CanSendEmailNotification(CKTAApp& app);
/// True when the notice went to the outbox.
bool RunEmailNotify(CKTAApp& app, QWidget* parent);

}  // namespace ql
