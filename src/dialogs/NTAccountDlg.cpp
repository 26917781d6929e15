#include "dialogs/NTAccountDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "app/startup/NTAccount.h"
#include "controls/DialogButtons.h"
#include "controls/Icons.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "dialogs/PairListDlg.h"

namespace ql {
namespace {

constexpr int kAccountRole = Qt::UserRole;
constexpr int kPasswordLength = 80;

QLineEdit* PasswordEdit() {
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordLength);
    return edit;
}

/// Wipes what a text held before it goes.
void Forget(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

CNTAccountDlg::CNTAccountDlg(CKTAApp& app, Path pamConfiguration, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_pamConfiguration(std::move(pamConfiguration)),
      m_user(new QComboBox),
      m_password(PasswordEdit()),
      m_confirmation(PasswordEdit()) {
    setWindowTitle("NT Account");
    auto* text = PlainLabel(
        "Quenderlane-3 uses the following NT account when running as a service to access some system resources (like "
        "network printers)\nAny changes you make in this dialog will take effect after program restart");
    text->setWordWrap(true);

    // One domain, this machine; its accounts below it.
    const AccountChoices choices = ListNTAccounts();
    m_user->addItem(Icon("network"), DisplayLine(choices.domain));
    m_user->setItemData(0, QVariant(), kAccountRole);
    const std::string stored = StoredAccountName(app.Settings());
    const size_t slash = stored.find('\\');
    const std::string storedUser = slash == std::string::npos ? stored : stored.substr(slash + 1);
    int chosen = -1;
    for (const std::string& user : choices.users) {
        const QString account = QString::fromStdString(choices.domain + "\\" + user);
        m_user->addItem(Icon("user"), "    " + DisplayLine(user), account);
        if (EqualsNoCase(user, storedUser)) chosen = m_user->count() - 1;
    }
    m_user->setCurrentIndex(chosen);

    auto* form = new QFormLayout;
    form->addRow(new QLabel("&User name"), m_user);
    form->addRow(new QLabel("&Password"), m_password);
    form->addRow(new QLabel("&Confirm password"), m_confirmation);
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        label->setBuddy(form->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    auto* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
    (chosen >= 0 ? static_cast<QWidget*>(m_password) : m_user)->setFocus();
}

void CNTAccountDlg::accept() {
    const QVariant account = m_user->currentData(kAccountRole);
    if (!account.isValid()) {
        ShowWarning(this, "Please select valid NT user.");
        m_user->setFocus();
        m_user->showPopup();
        return;
    }
    if (m_password->text() != m_confirmation->text()) {
        ShowWarning(this, "Please re-enter password");
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    NTAccount chosen{.account = account.toString().toStdString(), .password = m_password->text().toStdString()};
    AccountChange change = AccountChange::Refused;
    RunLongWork(this, "Checking the account...",
                [&] { change = ChangeNTAccount(m_app.Settings(), chosen, m_pamConfiguration); });
    Forget(chosen.password);
    switch (change) {
        case AccountChange::Refused:
            ShowWarning(this,
                        "Username/domain/password combination is invalid -\n(the user cannot be logged on or this user "
                        "account has\nno administrative rights)");
            m_password->setFocus();
            m_password->selectAll();
            return;
        case AccountChange::NotWritten:
            ShowError(this, "The account could not be stored in the settings.");
            return;
        case AccountChange::Stored:
            m_password->clear();
            m_confirmation->clear();
            QDialog::accept();
    }
}

bool RunNTAccountDlg(CKTAApp& app, QWidget* parent, const Path& pamConfiguration) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    return CNTAccountDlg(app, pamConfiguration, parent).exec() == QDialog::Accepted;
}

}  // namespace ql
