#include "dialogs/EmailNotifyDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CheckRows.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "dialogs/PairListDlg.h"

namespace ql {

CEmailNotifyDlg::CEmailNotifyDlg(CKTAApp& app, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_choices(app.Data().mailAddresses.FillListBox()),
      m_recipients(new CheckRowsView),
      m_subject(new QLineEdit("You have been traced!!!")),
      m_body(new QPlainTextEdit(
          "As part of our company's efforts to avoid Email abuse,\nit is our policy to electronically monitor internal "
          "and external Email.\nAt least one of your Email messages was monitored.\n")) {
    setWindowTitle("Send Email Notification");
    QStringList addresses;
    addresses.reserve(static_cast<qsizetype>(m_choices.size()));
    for (const AddressChoice& choice : m_choices) addresses << DisplayLine(choice.address);
    m_recipients->SetRows(new CheckRowsModel(std::move(addresses), false));
    if (!m_choices.empty()) m_recipients->setCurrentIndex(m_recipients->Rows()->index(0));
    auto* selectAll = new QPushButton("Select &All");
    selectAll->setAutoDefault(false);
    connect(selectAll, &QPushButton::clicked, this, [this] { m_recipients->Rows()->SetAllChecked(true); });
    connect(m_recipients->Rows(), &CheckRowsModel::ChecksChanged, this, &CEmailNotifyDlg::UpdateSend);

    auto* buttons = new QDialogButtonBox;
    m_send = buttons->addButton("&Send", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(selectAll, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailNotifyDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmailNotifyDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuddyLabel("&To:", m_recipients));
    layout->addWidget(m_recipients, 1);
    layout->addWidget(BuddyLabel("S&ubject:", m_subject));
    layout->addWidget(m_subject);
    layout->addWidget(BuddyLabel("Te&xt:", m_body));
    layout->addWidget(m_body, 1);
    layout->addWidget(buttons);
    UpdateSend();
    m_recipients->setFocus();
}

void CEmailNotifyDlg::UpdateSend() {
    m_send->setEnabled(m_recipients->Rows()->CheckedCount() > 0);
}

void CEmailNotifyDlg::accept() {
    for (size_t row = 0; row < m_choices.size(); ++row) {
        m_choices[row].checked = m_recipients->Rows()->IsChecked(static_cast<int>(row));
    }
    const std::string text = m_body->toPlainText().toStdString() + "\n\n";
    if (!m_app.Data().mailAddresses.NotifyChecked(m_app.GetEngine().outbox, m_choices, m_subject->text().toStdString(),
                                                  text)) {
        ShowError(this, "The notification could not be given to the outbox; nobody was marked as notified.");
        return;
    }
    QDialog::accept();
}

void CEmailNotifyDlg::reject() {
    m_app.Data().mailAddresses.SetPending();
    QDialog::reject();
}

bool CanSendEmailNotification(CKTAApp& app) {
    return app.GetOptions().emailNotification && app.Data().mailAddresses.IsPending();
}

bool RunEmailNotify(CKTAApp& app, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    return CEmailNotifyDlg(app, parent).exec() == QDialog::Accepted;
}

}  // namespace ql
