#include "dialogs/PasswordDlg.h"

#include <QFormLayout>
#include <QLineEdit>

#include "app/users/CurrentUser.h"
#include "controls/Help.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"

namespace ql {
namespace {

constexpr int kMaxPasswordLength = 64;

QString TitleFor(const std::string& name) {
    return QText(Str::PasswordTitle, name.empty() ? kAdministrator : name);
}

}  // namespace

CPasswordDlg::CPasswordDlg(CurrentUser& user, QWidget* parent)
    : IconDialog(TitleFor(user.Name()), "key", Tone::Accent, parent), m_user(user) {
    SetHelpContext(this, help::UserPassword);
    m_new->setMaxLength(kMaxPasswordLength);
    m_confirmation->setMaxLength(kMaxPasswordLength);
    auto* form = new QFormLayout;
    form->addRow("&Old password:", m_old);
    form->addRow("&New password:", m_new);
    form->addRow("&Confirm new password:", m_confirmation);
    Body()->addLayout(form);
    m_old->setFocus();
}

void CPasswordDlg::accept() {
    if (m_new->text() != m_confirmation->text()) {
        ShowWarning(this, QText(Str::PasswordsDiffer));
        m_new->clear();
        m_confirmation->clear();
        return Revisit(m_new);
    }
    switch (m_user.ChangePassword(m_old->text().toStdString(), m_new->text().toStdString())) {
        case PasswordChange::Changed:
            return QDialog::accept();
        case PasswordChange::WrongOldPassword:
            ShowWarning(this, QText(Str::WrongOldPassword));
            return Revisit(m_old);
        case PasswordChange::Unreadable:
            return ShowError(this, QText(m_user.IsAdministrator() ? Str::NoStoredPassword : Str::NoUsersDatabase));
        case PasswordChange::NotStored:
            return ShowError(this, "The new password could not be stored.", "The old one still holds.");
    }
}

}  // namespace ql
