#include "dialogs/OptionDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/DialogButtons.h"
#include "controls/Icons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "dialogs/AgentDialogs.h"
#include "dialogs/PairListDlg.h"
#include "rules/RuleCodes.h"

namespace ql {
namespace {

constexpr int kUsersBefore = 0;
constexpr int kUsersAfter = 1;
constexpr int kUsersHidden = 2;

/// A dimmed action button still works: the action of a check that is off can be prepared.
void Dim(QPushButton* button, bool dimmed) {
    button->setIcon(Icon("action", dimmed ? Tone::Muted : Tone::Accent));
}

ViewChange ChangeOf(bool was, bool is) {
    if (was == is) return ViewChange::None;
    return is ? ViewChange::Shown : ViewChange::Hidden;
}

}  // namespace

CActiveContentRulesDlg::CActiveContentRulesDlg(CKTAApp& app, std::function<void(QWidget* owner, int specId)> editAction,
                                               QWidget* parent)
    : QDialog(parent), m_app(app) {
    setWindowTitle("Email Viruses & Active Content Detection Rules");
    const auto mask = static_cast<uint32_t>(app.GetOptions().checkMailHtml1.load());
    const auto check = [&](const QString& text, uint32_t bit) {
        auto* box = new QCheckBox(text);
        box->setChecked((mask & bit) != 0);
        m_checks.emplace_back(box, bit);
        connect(box, &QCheckBox::toggled, this, &CActiveContentRulesDlg::Update);
        return box;
    };
    const auto action = [this, editAction](const QString& text, int specId) {
        auto* button = new QPushButton(text);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, editAction, specId] { editAction(this, specId); });
        return button;
    };
    m_viruses = check("&Viruses in attachment", MailCheck::kViruses);
    m_zip = new QCheckBox("Check attached .&ZIP files");
    m_zip->setChecked(m_viruses->isChecked() && app.GetOptions().checkAttachedZipFiles);
    m_virusAction = action("A&ction...", BuiltInActionSpec::kVirus);
    m_longNames = check("Detect &long names", MailCheck::kLongNames);
    m_namesAction = action("Act&ion...", BuiltInActionSpec::kLongAttachmentName);
    m_htmlAction = action("Ac&tion...", BuiltInActionSpec::kActiveMail);

    auto* viruses = new QGroupBox;
    auto* virusLayout = new QHBoxLayout(viruses);
    auto* virusChecks = new QVBoxLayout;
    virusChecks->addWidget(m_viruses);
    virusChecks->addWidget(m_zip);
    virusLayout->addLayout(virusChecks, 1);
    virusLayout->addWidget(m_virusAction, 0, Qt::AlignTop);

    auto* names = new QGroupBox("Attachment names");
    auto* namesLayout = new QHBoxLayout(names);
    namesLayout->addWidget(m_longNames, 1);
    namesLayout->addWidget(m_namesAction, 0, Qt::AlignTop);

    auto* html = new QGroupBox("Active HTML components");
    auto* htmlLayout = new QHBoxLayout(html);
    auto* htmlChecks = new QVBoxLayout;
    for (const auto& [text, bit] :
         {std::pair{"&ActiveX", MailCheck::kActiveX}, std::pair{"Java &script", MailCheck::kJavaScript},
          std::pair{"V&B script", MailCheck::kVbScript}, std::pair{"&PlugIn", MailCheck::kPlugIn},
          std::pair{"&Java applet", MailCheck::kJavaApplet}}) {
        htmlChecks->addWidget(check(text, bit));
    }
    htmlLayout->addLayout(htmlChecks, 1);
    htmlLayout->addWidget(m_htmlAction, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlainLabel("Scan content of all Email messages for:"));
    layout->addWidget(viruses);
    layout->addWidget(names);
    layout->addWidget(html);
    layout->addWidget(OkCancel(*this));
    Update();
}

void CActiveContentRulesDlg::Update() {
    const bool viruses = m_viruses->isChecked();
    Dim(m_virusAction, !viruses);
    Dim(m_namesAction, !m_longNames->isChecked());
    bool anyHtml = false;
    for (const auto& [box, bit] : m_checks) anyHtml = anyHtml || ((bit & MailCheck::kActiveHtml) && box->isChecked());
    Dim(m_htmlAction, !anyHtml);
    if (!viruses) m_zip->setChecked(false);
    m_zip->setEnabled(viruses);
}

void CActiveContentRulesDlg::accept() {
    uint32_t mask = 0;
    for (const auto& [box, bit] : m_checks) {
        if (box->isChecked()) mask |= bit;
    }
    Options& options = m_app.GetOptions();
    options.checkMailHtml1 = static_cast<int32_t>(mask);
    options.checkAttachedZipFiles = m_zip->isChecked();
    // The checks of the running mail parsers read the options at once; the settings must keep them too.
    if (!options.WriteOptions()) {
        ShowError(this, "The options could not be saved.");
        return;
    }
    QDialog::accept();
}

CUserIdOptionsDlg::CUserIdOptionsDlg(CKTAApp& app, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_layout(app.GetOptions().userViewLayout),
      m_order(app.GetOptions().pdcOrder.Get()),
      m_showUsers(new QCheckBox("Show workstation &users")),
      m_before(new QRadioButton("&before station name")),
      m_after(new QRadioButton("&after station name")),
      m_authentication(new QPushButton("A&uthentication")),
      m_recentActivity(new QCheckBox("Show &recent activity")),
      m_otherServices(new QCheckBox("Show &other services")),
      m_newActivity(new QCheckBox("Show &new network activity")) {
    setWindowTitle("UserID/Client Options");
    const Options& options = app.GetOptions();
    m_showUsers->setChecked(m_layout < kUsersHidden);
    (m_layout == kUsersAfter ? m_after : m_before)->setChecked(true);
    m_recentActivity->setChecked(options.showRecentActivityTab);
    m_otherServices->setChecked(options.showOtherServicesTab);
    m_newActivity->setChecked(options.showNewActivityTab);
    m_authentication->setAutoDefault(false);

    auto* users = new QGroupBox;
    auto* usersLayout = new QVBoxLayout(users);
    usersLayout->addWidget(m_showUsers);
    auto* sides = new QButtonGroup(users);
    sides->addButton(m_before);
    sides->addButton(m_after);
    auto* row = new QHBoxLayout;
    row->addWidget(m_before);
    row->addWidget(m_after);
    row->addStretch();
    row->addWidget(m_authentication);
    usersLayout->addLayout(row);
    const auto enableUsers = [this](bool shown) {
        for (QWidget* widget : std::initializer_list<QWidget*>{m_before, m_after, m_authentication}) {
            widget->setEnabled(shown);
        }
    };
    enableUsers(m_showUsers->isChecked());
    connect(m_showUsers, &QCheckBox::toggled, this, enableUsers);
    connect(m_authentication, &QPushButton::clicked, this, [this] {
        CAuthOrderDlg order(m_order, this);
        if (order.exec() == QDialog::Accepted) m_order = order.Order();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(users);
    layout->addWidget(m_recentActivity);
    layout->addWidget(m_otherServices);
    layout->addWidget(m_newActivity);
    layout->addWidget(OkCancel(*this));
}

void CUserIdOptionsDlg::accept() {
    const bool wasShown = m_layout < kUsersHidden;
    const bool shown = m_showUsers->isChecked();
    const int layout = !shown ? kUsersHidden : m_after->isChecked() ? kUsersAfter : kUsersBefore;
    UserViewChanges changes{.users = ChangeOf(wasShown, shown)};
    if (wasShown && shown && layout != m_layout) changes.users = ViewChange::Moved;
    if (changes.UsersShownOrHidden() &&
        !Confirm(this,
                 "In order to change 'Show workstation users' option, current workspace should be cleared. Are "
                 "you sure you want to continue?")) {
        return;
    }
    Options& options = m_app.GetOptions();
    changes.recentActivity = ChangeOf(options.showRecentActivityTab, m_recentActivity->isChecked());
    changes.otherServices = ChangeOf(options.showOtherServicesTab, m_otherServices->isChecked());
    changes.newActivity = ChangeOf(options.showNewActivityTab, m_newActivity->isChecked());
    changes.orderChanged = m_order != options.pdcOrder.Get();
    options.userViewLayout = layout;
    options.showRecentActivityTab = m_recentActivity->isChecked();
    options.showOtherServicesTab = m_otherServices->isChecked();
    options.showNewActivityTab = m_newActivity->isChecked();
    options.pdcOrder.Set(m_order);
    if (!options.WriteOptions()) {
        ShowError(this, "The options could not be saved.");
        return;
    }
    if (changes.orderChanged) options.SavePdcOrder();
    m_changes = changes;
    QDialog::accept();
}

bool RunActiveContentRulesDlg(CKTAApp& app, const std::function<void(QWidget* owner, int specId)>& editAction,
                              QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    return CActiveContentRulesDlg(app, editAction, parent).exec() == QDialog::Accepted;
}

bool RunUserIdOptionsDlg(CKTAApp& app, QWidget* parent, UserViewChanges& changes) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    CUserIdOptionsDlg dialog(app, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    changes = dialog.Changes();
    return true;
}

}  // namespace ql
