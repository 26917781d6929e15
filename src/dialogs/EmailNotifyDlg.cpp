#include "dialogs/EmailNotifyDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CheckListView.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "dialogs/PairListDlg.h"

namespace ql {
namespace {

constexpr int kChoiceRole = Qt::UserRole;

QLabel* Buddy(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

}  // namespace

CEmailNotifyDlg::CEmailNotifyDlg(CKTAApp& app, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_choices(app.Data().mailAddresses.FillListBox()),
      m_recipients(new CheckListView),
      m_subject(new QLineEdit("You have been traced!!!")),
      m_body(new QPlainTextEdit(
          "As part of our company's efforts to avoid Email abuse,\nit is our policy to electronically monitor internal "
          "and external Email.\nAt least one of your Email messages was monitored.\n")) {
    setWindowTitle("Send Email Notification");
    for (size_t index = 0; index < m_choices.size(); ++index) {
        m_recipients->AddRow(DisplayLine(m_choices[index].address), false)
            ->setData(kChoiceRole, static_cast<qulonglong>(index));
    }
    if (m_recipients->count() > 0) m_recipients->setCurrentRow(0);
    auto* selectAll = new QPushButton("Select &All");
    selectAll->setAutoDefault(false);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        for (int row = 0; row < m_recipients->count(); ++row) m_recipients->item(row)->setCheckState(Qt::Checked);
    });
    connect(m_recipients, &QListWidget::itemChanged, this, &CEmailNotifyDlg::UpdateSend);

    auto* buttons = new QDialogButtonBox;
    m_send = buttons->addButton("&Send", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(selectAll, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailNotifyDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmailNotifyDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Buddy("&To:", m_recipients));
    layout->addWidget(m_recipients, 1);
    layout->addWidget(Buddy("S&ubject:", m_subject));
    layout->addWidget(m_subject);
    layout->addWidget(Buddy("Te&xt:", m_body));
    layout->addWidget(m_body, 1);
    layout->addWidget(buttons);
    UpdateSend();
    m_recipients->setFocus();
}

void CEmailNotifyDlg::UpdateSend() {
    bool any = false;
    for (int row = 0; row < m_recipients->count(); ++row) any = any || m_recipients->IsChecked(row);
    m_send->setEnabled(any);
}

void CEmailNotifyDlg::accept() {
    for (int row = 0; row < m_recipients->count(); ++row) {
        m_choices.at(m_recipients->item(row)->data(kChoiceRole).toULongLong()).checked = m_recipients->IsChecked(row);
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
