// The commands of one window. Menu, shortcut, tool bar and context menu share one action, and so one check of rights.
#pragma once

#include <QAction>
#include <functional>
#include <vector>

#include "app/users/Commands.h"
#include "controls/Icons.h"

namespace ql {

class CurrentUser;

struct CommandSpec {
    QString text;
    Command right = Command::Unrestricted;
    QString icon;
    Tone tone = Tone::Plain;
    QKeySequence shortcut;
    QString tip;  ///< for the status bar
    /// An Error that it throws is shown in a box.
    std::function<void()> run;
    /// These two are asked several times a second, so keep them cheap.
    std::function<bool()> enabled;
    std::function<bool()> checked;
};

class CommandSet final : public QObject {
    Q_OBJECT

public:
    /// The shortcuts work while the focus is within `owner`, which also owns the set.
    CommandSet(const CurrentUser& user, WindowKind window, QWidget* owner);

    /// A user without the right is told so when the action is triggered. It is grey while nobody is logged on.
    QAction* Add(CommandSpec spec);

    /// Greys and checks the actions now, not at the next tick: call it when the selection changes.
    void Update();
    /// Pops up a context menu and returns at once. A null action is a separator.
    void Popup(QPoint globalPosition, const QList<QAction*>& actions);

private:
    struct Bound {
        QAction* action;
        CommandSpec spec;
    };

    void timerEvent(QTimerEvent* event) override;
    bool IsAvailable(const CommandSpec& spec) const;
    void Update(const Bound& command) const;
    void Run(const CommandSpec& spec);

    const CurrentUser& m_user;
    const WindowKind m_window;
    QWidget* const m_owner;
    std::vector<Bound> m_commands;
};

/// For a route that is no action. A refusal is shown.
bool CheckUserRights(const CurrentUser& user, WindowKind window, Command command, QWidget* parent);

/// A null action is a separator.
void AddActions(QWidget* menuOrBar, const QList<QAction*>& actions);

}  // namespace ql
