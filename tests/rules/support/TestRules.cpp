#include "rules/support/TestRules.h"

#include "actions/ActionStorage.h"
#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionLog.h"

namespace ql {
namespace {

RuleKindRow FindKind(const Database& database, const CService& service, const EventDraft& draft, bool blocks) {
    std::vector<RuleKindRow> kinds = ReadRuleKinds(database);
    std::erase_if(kinds, [&](const RuleKindRow& kind) {
        return kind.parserRowId != service.parser.id || kind.condition != draft.condition ||
               kind.sessionTypeMask != draft.sessionTypeMask.value_or(kind.sessionTypeMask);
    });
    if (kinds.empty()) throw Error(Format("%s offers no condition %d", service.name, draft.condition));
    const auto blocking = std::ranges::find_if(kinds, [](auto& kind) { return kind.blockKind != BlockKind::None; });
    return blocks && blocking != kinds.end() ? *blocking : kinds.front();
}

ServicePtr FindService(const CRulesDB& rules, std::string_view name) {
    const ServicePtr found = rules.Services().FindIf([name](const CService& service) { return service.name == name; });
    if (!found) throw Error(Format("There is no service %s", name));
    return found;
}

}  // namespace

Action LogAction() {
    Action action(Action::kUnsaved, Action::kOrdinary, "Log");
    action.Add<ActionLog>().logContent.Set(ActionLog::kKeepContent);
    return action;
}

Action BlockAction(std::string message, bool passThrough) {
    Action action = LogAction();
    action.Rename("Block");
    ActionBlock& block = action.Add<ActionBlock>();
    block.message.Set(std::move(message));
    block.passThrough.Set(passThrough);
    return action;
}

TestRules::TestRules(TestHome& testHome) : home(testHome) {
    rules.PrepareFirstRun();
    rules.Initialize();
}

EventId AddEvent(const CRulesDB& rules, Database& database, const CKTAStrCrypt& coder, EventDraft draft,
                 Action action) {
    const ServicePtr service = FindService(rules, draft.service);
    Transaction transaction(database);
    action.SaveToDB({database, coder});
    RuleRow rule{.name = "Rule", .serviceId = service->id, .params = draft.params};
    rule.SetKind(FindKind(database, *service, draft, action.Has(ActionKind::Block)));
    rule.WriteToDB(database);

    draft.event.ruleId = rule.id;
    draft.event.actionId = action.Id();
    draft.event.WriteToDB(database);
    transaction.Commit();
    return draft.event.id;
}

ServicePtr TestRules::Service(std::string_view name) const {
    return FindService(rules, name);
}

Database& TestRules::Db() {
    if (!m_database) m_database = rules.GetFile().Open();
    return *m_database;
}

NetObjectId TestRules::AddObject(NetObjectRow object) {
    object.WriteToDB(Db());
    return object.id;
}

EventId TestRules::AddEvent(EventDraft draft, Action action) {
    return ql::AddEvent(rules, Db(), home.coder, std::move(draft), std::move(action));
}

}  // namespace ql
