#include "dialogs/LoginDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/KTAApp.h"
#include "controls/Help.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"

namespace ql {
namespace {

constexpr std::string_view kShowEntryWarning = "ShowEntryWarning";

class CEntryWarningDlg final : public IconDialog {
public:
    explicit CEntryWarningDlg(QWidget* parent) : IconDialog({}, "warning", Tone::Warning, parent) {
        QLabel* warning = PlainLabel(Paragraphs());
        warning->setWordWrap(true);
        warning->setFixedWidth(56 * fontMetrics().horizontalAdvance('0'));
        Body()->addWidget(warning);
        Body()->addSpacing(6);
        Body()->addWidget(m_notAgain);
        NameButtons("Continue", "Exit");
    }

    bool IsWantedAgain() const { return !m_notAgain->isChecked(); }

private:
    /// The label breaks the lines itself; a blank one parts the paragraphs.
    static QString Paragraphs() {
        QString text;
        for (const StringEntry& line : Str::EntryWarning) text += QText(line) == " " ? "\n\n" : QText(line) + ' ';
        return text;
    }

    QCheckBox* const m_notAgain = new QCheckBox("&Do not show this warning next time.");
};

}  // namespace

CLoginDlg::CLoginDlg(CKTAApp& app, QWidget* parent)
    : IconDialog("Login", "key", Tone::Accent, parent),
      m_app(app),
      m_administratorHasNoPassword(GetAdminPassword(app.Settings(), app.Coder()) == ""),
      m_name(new QLineEdit),
      m_password(MakePasswordEdit()) {
    SetHelpContext(this, help::LogOn);
    auto* form = new QFormLayout;
    form->addRow("&User name:", m_name);
    form->addRow("&Password:", m_password);
    Body()->addLayout(form);

    connect(m_name, &QLineEdit::textChanged, this, &CLoginDlg::OnNameChanged);
    const std::string recent = app.GetOptions().recentUser.Get();
    m_name->setText(DisplayLine(recent.empty() ? kAdministrator : recent));
    Revisit(m_name);
}

void CLoginDlg::accept() {
    const std::string name = m_name->text().toStdString();
    const std::string password = m_password->text().toStdString();
    if (!CheckUser(name, password) || !ShowEntryWarning(m_app.Settings(), this)) return;
    if (m_app.User().LogOn(name, password) == LogonResult::Accepted) QDialog::accept();
}

void CLoginDlg::OnNameChanged() {
    const bool needless = m_administratorHasNoPassword && IsAdministratorName(m_name->text().toStdString());
    if (needless) m_password->clear();
    m_password->setEnabled(!needless);
    m_password->setPlaceholderText(needless ? "None has been set" : "");
}

bool CLoginDlg::CheckUser(const std::string& name, const std::string& password) {
    switch (m_app.GetEngine().rules.CheckUser(name, password)) {
        case LogonResult::Accepted:
            return true;
        case LogonResult::UnknownUser:
            ShowError(this, QText(Str::InvalidUserName));
            Revisit(m_name);
            break;
        case LogonResult::WrongPassword:
            ShowError(this, QText(Str::CannotLogOn));
            Revisit(m_password);
            break;
        case LogonResult::NoDatabase:
            ShowError(this, QText(Str::NoUsersDatabase));
            break;
        case LogonResult::NoAdminPassword:
            ShowError(this, QText(Str::NoStoredPassword));
            break;
    }
    return false;
}

bool ShowEntryWarning(CRegProfile& settings, QWidget* parent) {
    if (settings.GetInt("Options", kShowEntryWarning, 1) == 0) return true;
    CEntryWarningDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    settings.WriteInt("Options", kShowEntryWarning, dialog.IsWantedAgain());
    return true;
}

}  // namespace ql
