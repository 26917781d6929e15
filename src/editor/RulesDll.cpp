#include "editor/RulesDll.h"

#include <QScopedValueRollback>

#include "actions/ActionStorage.h"
#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Violations.h"
#include "editor/lists/ListSpecs.h"
#include "editor/lists/PolicyDialog.h"
#include "rules/RuleCodes.h"
#include "rules/edit/PolicyEdits.h"

namespace ql {
namespace {

// The built-in alerts that other windows let the user edit: those of mail attachments and HTML parts, and those of the
// scans and floods. The others are reached only through the definitions.
bool HasPageOfItsOwn(int32_t specId) {
    const auto violation = static_cast<ViolationKind>(specId);
    return (specId >= BuiltInActionSpec::kVirus && specId <= BuiltInActionSpec::kLongAttachmentName) ||
           (violation >= ViolationKind::MacSpoofing && violation <= ViolationKind::UdpFlooding);
}

}  // namespace

// One call of the editor, from reading the policy to saving it.
struct CRulesDll::Call {
    void ShowLists(const QString& title, const std::vector<PolicyListSpec>& lists,
                   std::optional<int32_t> opened = {}) const {
        PolicyDialog dialog(owner, editing, title, lists, save);
        if (opened) dialog.OpenWhenShown(*opened);
        dialog.exec();
    }
    void ShowList(const PolicyListSpec& list, std::optional<int32_t> opened = {}) const {
        ShowLists(list.title, {list}, opened);
    }

    QWidget* owner;
    Editing editing;
    SaveDraft save;
};

EditResult CRulesDll::Run(QWidget* owner, const std::function<void(const Call&)>& show) {
    const auto blockerRequestsWait = m_app.Control().HoldBlockerRequests();
    const QScopedValueRollback busy(m_busy, true);
    const RulesFile& file = m_app.GetEngine().rules.GetFile();

    PolicyDraft loaded;
    if (!ReportingErrors(owner, [&] { loaded = LoadPolicy({*file.Open(), m_app.Coder()}); })) {
        return EditResult::Unavailable;
    }

    EditResult result = EditResult::Unchanged;
    const auto save = [&](QWidget* dialog, const PolicyDraft& edited) {
        if (edited.HasSameRows(loaded)) return true;
        try {
            SavePolicy({*file.Open(), m_app.Coder()}, loaded, edited);
        } catch (const Error& error) {
            ShowError(dialog, "The rules could not be saved, and are as they were.", DisplayText(error.what()));
            return false;
        }
        result = EditResult::Changed;
        return true;
    };
    const EditorContext context{m_app.Data().clients, m_app.Data().servers, m_app.GetOptions(), m_app.IsViewing(),
                                m_app.GetEngine().contentEngines.HasCategoryList()};
    PolicyDraft draft = loaded;
    show({owner, {context, draft}, save});
    return result;
}

EditResult CRulesDll::ShowEvents(QWidget* owner, EventType list) {
    return Run(owner, [list](const Call& call) { call.ShowList(EventListSpec(call.editing, list)); });
}

EditResult CRulesDll::RulesShowRules(QWidget* owner) {
    return ShowEvents(owner, EventType::General);
}

EditResult CRulesDll::RulesShowIntrudersAttempts(QWidget* owner) {
    return ShowEvents(owner, EventType::Intrusion);
}

EditResult CRulesDll::RulesShowUrlActivities(QWidget* owner) {
    return ShowEvents(owner, EventType::Url);
}

EditResult CRulesDll::RulesShowActiveContent(QWidget* owner) {
    return ShowEvents(owner, EventType::ActiveContent);
}

EditResult CRulesDll::RulesShowFilters(QWidget* owner) {
    return Run(owner, [](const Call& call) { call.ShowList(FilterListSpec(call.editing)); });
}

EditResult CRulesDll::RulesShowDefinitions(QWidget* owner) {
    return Run(owner, [](const Call& call) { call.ShowLists("Definitions", DefinitionListSpecs(call.editing)); });
}

EditResult CRulesDll::RulesShowRuleById(EventId id, QWidget* owner) {
    return Run(owner, [id](const Call& call) {
        const EventRow* event = call.editing.policy.events.Find(id);
        if (event) call.ShowList(EventListSpec(call.editing, ListOf(*event)), id);
    });
}

EditResult CRulesDll::RulesShowSpecAlert(QWidget* owner, int32_t specId) {
    if (!HasPageOfItsOwn(specId)) return EditResult::Unchanged;
    return Run(owner, [specId](const Call& call) {
        const DraftTable<ActionRow>& actions = call.editing.policy.actions;
        const auto action = std::ranges::find(actions, specId, &ActionRow::specId);
        if (action != actions.end() && action->IsSpecial()) EditAction(call.owner, call.editing, *action, call.save);
    });
}

}  // namespace ql
