#include "controls/CommandSet.h"

#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "app/users/CurrentUser.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/App.h"
#include "platform/Clock.h"

namespace ql {
namespace {

/// Rights, and what `enabled` and `checked` ask about, change without a word to the commands.
constexpr Duration kRecheck = 200ms;

}  // namespace

CommandSet::CommandSet(const CurrentUser& user, WindowKind window, QWidget* owner)
    : QObject(owner), m_user(user), m_window(window), m_owner(owner) {
    startTimer(kRecheck);
}

QAction* CommandSet::Add(CommandSpec spec) {
    auto* action = new QAction(spec.text, this);
    if (!spec.icon.isEmpty()) action->setIcon(Icon(spec.icon, spec.tone));
    action->setStatusTip(spec.tip);
    action->setCheckable(spec.checked != nullptr);
    action->setShortcut(spec.shortcut);
    action->setShortcutContext(m_owner->isWindow() ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    if (!spec.shortcut.isEmpty()) {
        action->setToolTip(action->toolTip() + " (" + spec.shortcut.toString(QKeySequence::NativeText) + ")");
    }
    m_owner->addAction(action);
    connect(action, &QAction::triggered, this, [this, spec] { Run(spec); });
    m_commands.push_back({action, std::move(spec)});
    // Not now: the owner may be only half built.
    QMetaObject::invokeMethod(
        this, [this, index = m_commands.size() - 1] { Update(m_commands[index]); }, Qt::QueuedConnection);
    return action;
}

void CommandSet::Update() {
    QList<QMenu*> submenus;
    for (const Bound& command : m_commands) {
        Update(command);
        for (QObject* holder : command.action->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(holder);
            if (menu && !submenus.contains(menu)) submenus << menu;
        }
    }
    // A submenu all of whose items are grey is grey itself; the titles of a menu bar stay as they are.
    for (QMenu* menu : submenus) {
        QAction* title = menu->menuAction();
        const QList<QObject*> holders = title->associatedObjects();
        if (std::ranges::any_of(holders, [](QObject* holder) { return holder->inherits("QMenuBar"); })) {
            continue;
        }
        const QList<QAction*> items = menu->actions();
        title->setEnabled(
            std::ranges::any_of(items, [](QAction* item) { return !item->isSeparator() && item->isEnabled(); }));
    }
}

void CommandSet::Popup(QPoint globalPosition, const QList<QAction*>& actions) {
    Update();
    auto* menu = new QMenu(m_owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddActions(menu, actions);
    menu->popup(globalPosition);
}

void CommandSet::timerEvent(QTimerEvent*) {
    Update();
}

bool CommandSet::IsAvailable(const CommandSpec& spec) const {
    return m_user.HasAccess() && (!spec.enabled || spec.enabled());
}

void CommandSet::Update(const Bound& command) const {
    command.action->setEnabled(IsAvailable(command.spec));
    if (command.spec.checked) command.action->setChecked(command.spec.checked());
}

void CommandSet::Run(const CommandSpec& spec) {
    const QPointer<CommandSet> alive(this);
    if (IsAvailable(spec) && CheckUserRights(m_user, m_window, spec.right, m_owner)) ReportingErrors(m_owner, spec.run);
    if (alive) Update();
}

bool CheckUserRights(const CurrentUser& user, WindowKind window, Command command, QWidget* parent) {
    const bool allowed = user.CheckUserRights(window, command);
    if (!allowed) ShowError(parent, QText(Str::NotEnoughRights));
    return allowed;
}

void AddActions(QWidget* menuOrBar, const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (!action) {
            action = new QAction(menuOrBar);
            action->setSeparator(true);
        }
        menuOrBar->addAction(action);
    }
}

}  // namespace ql
