// The door to the rules editor. Each call is one modal dialog whose OK commits one transaction; between calls the
// rules database is closed. A viewed workspace is shown read-only.
#pragma once

#include <cstdint>
#include <functional>

#include "rules/RuleCodes.h"

class QWidget;

namespace ql {

class CKTAApp;

enum class EditResult {
    Unavailable = -1,  ///< the rules could not be read, and the user has been told why
    Unchanged = 0,
    Changed = 1,
};

/// For the window's thread. Whether the user may edit is the caller's question, and so is putting a change into force:
/// Tracing::ApplyRules, or CRulesDB::ReloadAction after RulesShowSpecAlert. The actions' blocker requests are held back
/// while a dialog is open. It keeps nothing between calls, so any window may make one where it needs it.
class CRulesDll {
public:
    explicit CRulesDll(CKTAApp& app) : m_app(app) {}

    EditResult RulesShowRules(QWidget* owner);
    EditResult RulesShowIntrudersAttempts(QWidget* owner);
    EditResult RulesShowUrlActivities(QWidget* owner);
    EditResult RulesShowActiveContent(QWidget* owner);
    /// The excluded services.
    EditResult RulesShowFilters(QWidget* owner);
    EditResult RulesShowDefinitions(QWidget* owner);
    /// Opens the event in its list. Unchanged, and nothing opens, for a built-in, deleted or unknown one.
    EditResult RulesShowRuleById(EventId id, QWidget* owner);
    /// The action of a built-in alert.
    EditResult RulesShowSpecAlert(QWidget* owner, int32_t specId);

    bool IsBusy() const { return m_busy; }

private:
    struct Call;

    EditResult Run(QWidget* owner, const std::function<void(const Call&)>& show);
    EditResult ShowEvents(QWidget* owner, EventType list);

    CKTAApp& m_app;
    bool m_busy = false;
};

}  // namespace ql
