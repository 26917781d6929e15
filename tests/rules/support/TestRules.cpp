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

ServicePtr TestRules::Service(std::string_view name) const {
    const ServicePtr found = rules.Services().FindIf([name](const CService& service) { return service.name == name; });
    if (!found) throw Error(Format("There is no service %s", name));
    return found;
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
    const ServicePtr service = Service(draft.service);
    Transaction transaction(Db());
    action.SaveToDB({Db(), home.coder});
    RuleRow rule{.name = "Rule", .serviceId = service->id, .params = draft.params};
    rule.SetKind(FindKind(Db(), *service, draft, action.Has(ActionKind::Block)));
    rule.WriteToDB(Db());

    draft.event.ruleId = rule.id;
    draft.event.actionId = action.Id();
    draft.event.WriteToDB(Db());
    transaction.Commit();
    return draft.event.id;
}

}  // namespace ql
