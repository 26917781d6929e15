// Two option dialogs outside the options sheet: which contents of monitored mail are checked, and how workstation
// users and the optional statistics tabs are shown. Both write their options on OK.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace ql {

class CKTAApp;

/// The bits of the mail-check mask that the dialog sets; the others are cleared when it stores the mask.
namespace MailCheck {
inline constexpr uint32_t kActiveX = 1U << 0, kJavaScript = 1U << 1, kVbScript = 1U << 2, kPlugIn = 1U << 3,
                          kJavaApplet = 1U << 8, kLongNames = 1U << 30, kViruses = 1U << 31;
inline constexpr uint32_t kActiveHtml = kActiveX | kJavaScript | kVbScript | kPlugIn | kJavaApplet;
}  // namespace MailCheck

class CActiveContentRulesDlg final : public QDialog {
public:
    /// `editAction` opens the alert action of a special id in the rules editor.
    CActiveContentRulesDlg(CKTAApp& app, std::function<void(QWidget* owner, int specId)> editAction, QWidget* parent);

    void accept() override;

private:
    void Update();

    CKTAApp& m_app;
    std::vector<std::pair<QCheckBox*, uint32_t>> m_checks;
    QCheckBox* m_viruses = nullptr;
    QCheckBox* m_zip = nullptr;
    QCheckBox* m_longNames = nullptr;
    QPushButton* m_virusAction = nullptr;
    QPushButton* m_htmlAction = nullptr;
    QPushButton* m_namesAction = nullptr;
};

/// How UserID/Client Options changed one thing that the frame shows.
enum class ViewChange : uint8_t {
    None,
    Shown,
    Hidden,
    Moved,  ///< the users' labels, to the other side of the station name
};

/// What the frame must do after UserID/Client Options.
struct UserViewChanges {
    ViewChange users = ViewChange::None;
    ViewChange recentActivity = ViewChange::None;
    ViewChange otherServices = ViewChange::None;
    ViewChange newActivity = ViewChange::None;
    bool orderChanged = false;

    /// Showing or hiding the users changes the trees, so the workspace is cleared for it.
    bool UsersShownOrHidden() const { return users == ViewChange::Shown || users == ViewChange::Hidden; }
};

class CUserIdOptionsDlg final : public QDialog {
public:
    explicit CUserIdOptionsDlg(CKTAApp& app, QWidget* parent);

    const UserViewChanges& Changes() const { return m_changes; }

    void accept() override;

private:
    CKTAApp& m_app;
    const int m_layout;
    std::array<uint8_t, 2> m_order;
    UserViewChanges m_changes;
    QCheckBox* const m_showUsers;
    QRadioButton* const m_before;
    QRadioButton* const m_after;
    QPushButton* const m_authentication;
    QCheckBox* const m_recentActivity;
    QCheckBox* const m_otherServices;
    QCheckBox* const m_newActivity;
};

/// Both refuse in a workspace opened for viewing. True after OK.
bool RunActiveContentRulesDlg(CKTAApp& app, const std::function<void(QWidget* owner, int specId)>& editAction,
                              QWidget* parent);
bool RunUserIdOptionsDlg(CKTAApp& app, QWidget* parent, UserViewChanges& changes);

}  // namespace ql
