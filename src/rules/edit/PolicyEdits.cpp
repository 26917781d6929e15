// The changes to rules, events and filters, and to what they depend on.
#include "rules/edit/PolicyEdits.h"

#include "core/Ascii.h"
#include "core/Format.h"
#include "rules/edit/Conditions.h"
#include "rules/edit/PolicyChecks.h"
#include "rules/edit/Wording.h"

namespace ql {
namespace {

constexpr uint8_t kLastPriority = 255;

template <class Row>
int32_t PutNamed(PolicyDraft& policy, DraftTable<Row>& table, Row row) {
    row.name = Trim(row.name).empty() ? Describe(policy, row) : std::string(Trim(row.name));
    return table.Put(std::move(row));
}

template <class Row>
void Renumber(DraftTable<Row>& table) {
    int32_t order = 0;
    for (Row& row : table.rows) row.order = ++order;
}

template <class Row>
void Move(DraftTable<Row>& table, int32_t id, int32_t other) {
    const auto from = std::ranges::find(table.rows, id, &Row::id);
    const auto to = std::ranges::find(table.rows, other, &Row::id);
    if (from == table.rows.end() || to == table.rows.end()) return;
    if constexpr (requires { from->priority; }) from->priority = to->priority;
    from < to ? std::rotate(from, from + 1, to + 1) : std::rotate(to, from, from + 1);
    Renumber(table);
}

// Gives the rule the kind that its service's parser has for its condition.
FieldProblems ChooseKind(const PolicyDraft& policy, RuleRow& rule, bool blocking) {
    const ServiceRow* service = policy.services.Find(rule.serviceId);
    if (!service) return {{FieldKey::kService, "Choose a service."}};
    const ConditionInfo& info = DescribeCondition(rule.condition, policy.ParserOf(rule.serviceId));
    const RuleKindRow* kind = policy.FindKind(service->parserRowId, rule.condition, blocking);
    if (!kind) return {{FieldKey::kCondition, Format("%s is not available for %s.", Quoted(info.name), service->name)}};

    rule.SetKind(*kind);
    if (!blocking || kind->blockKind != BlockKind::None) return {};
    return {{FieldKey::kAction,
             Format("%s on %s can be logged and reported, but not blocked.", Quoted(info.name), service->name)}};
}

void CheckRuleParams(const PolicyDraft& policy, const RuleRow& rule, FieldProblems& problems) {
    const ParamForm form = DescribeCondition(rule.condition, policy.ParserOf(rule.serviceId)).form;
    const std::string problem = CheckParams(form, rule.params);
    if (!problem.empty()) problems.push_back({FieldKey::kParams, problem});
}

bool LooksForTheSame(const RuleRow& a, const RuleRow& b) {
    return a.serviceId == b.serviceId && a.parserRuleTypeId == b.parserRuleTypeId && a.params == b.params;
}

RuleId FindOrAddRule(PolicyDraft& policy, RuleRow wanted, RuleId present) {
    if (const RuleRow* rule = policy.rules.Find(present); rule && LooksForTheSame(*rule, wanted)) return present;
    for (const RuleRow& rule : policy.rules) {
        if (LooksForTheSame(rule, wanted)) return rule.id;
    }
    wanted.id = kUnsavedId;
    wanted.name.clear();
    return PutNamed(policy, policy.rules, std::move(wanted));
}

// A rule that the user has named stays for later use.
void DropRuleIfUnwanted(PolicyDraft& policy, RuleId id) {
    const RuleRow* rule = policy.rules.Find(id);
    if (rule && rule->name == Describe(policy, *rule) && UsesOf(policy, CountedTable::Rules, id).empty()) {
        policy.rules.Erase(id);
    }
}

// After a change to an event's action or rule: whether it blocks decides the kind of its rule.
template <class Concerned>
void RefitEvents(PolicyDraft& policy, Concerned concerned, const char* field, FieldProblems& problems) {
    for (EventRow& event : policy.events.rows) {
        const RuleRow* present = policy.rules.Find(event.ruleId);
        if (!present || !concerned(event, *present)) continue;
        RuleRow wanted = *present;
        const FieldProblems refusals = ChooseKind(policy, wanted, policy.Blocks(event.actionId));
        if (!refusals.empty()) {
            problems.push_back({field, Format("The rule %s uses this: %s", Quoted(event.name), refusals[0].text)});
            return;
        }
        DropRuleIfUnwanted(policy, std::exchange(event.ruleId, FindOrAddRule(policy, wanted, event.ruleId)));
    }
}

bool TakesEverySession(const PolicyDraft& policy, const EventRow& event, ServiceId service) {
    const RuleRow* rule = policy.rules.Find(event.ruleId);
    return rule && rule->serviceId == service && rule->condition == Condition::SessionEnd &&
           event.clientId == kAnyStationId && event.serverId == kAnyStationId;
}

// The new event is the last row.
void PlaceNewEvent(PolicyDraft& policy, ServiceId service) {
    std::vector<EventRow>& rows = policy.events.rows;
    const auto added = rows.end() - 1;
    const auto place = std::find_if(rows.begin(), added, [&](const EventRow& event) {
        return event.priority == kLastPriority || TakesEverySession(policy, event, service);
    });
    added->priority = place == rows.begin() ? 0 : (place - 1)->priority;
    std::rotate(place, added, rows.end());
    Renumber(policy.events);
}

std::string DescribeUses(std::vector<std::string> uses) {
    constexpr size_t kNamed = 3;
    const size_t count = uses.size();
    uses.resize(std::min(count, kNamed));
    for (std::string& use : uses) use = Quoted(use);
    if (count > kNamed) uses.push_back(Format("%d more", count - kNamed));
    return JoinWords(uses, " and ");
}

}  // namespace

std::string FieldKey::Of(const KindInfo& kind, const FieldInfo& field) {
    return Format("%s.%s", kind.table, field.column);
}

EditOutcome PutNetObject(PolicyDraft& policy, NetObjectRow object) {
    FieldProblems problems = CheckNetObject(policy, object);
    return {PutNamed(policy, policy.netObjects, std::move(object)), std::move(problems)};
}

EditOutcome PutService(PolicyDraft& policy, ServiceRow service) {
    const ServiceRow* before = policy.services.Find(service.id);
    const bool otherParser = before && before->parserRowId != service.parserRowId;
    EditOutcome outcome{.problems = CheckService(policy, service)};
    outcome.id = PutNamed(policy, policy.services, std::move(service));
    if (!otherParser) return outcome;

    for (RuleRow& rule : policy.rules.rows) {
        if (rule.serviceId != outcome.id || ChooseKind(policy, rule, rule.blockKind != BlockKind::None).empty())
            continue;
        if (ChooseKind(policy, rule, false).empty()) continue;
        outcome.problems.push_back({FieldKey::kParser, Format("%s needs the present choice.", Quoted(rule.name))});
        return outcome;
    }
    const auto onService = [&](const EventRow&, const RuleRow& rule) { return rule.serviceId == outcome.id; };
    RefitEvents(policy, onService, FieldKey::kParser, outcome.problems);
    return outcome;
}

EditOutcome PutAction(PolicyDraft& policy, ActionRow action) {
    const bool blocked = policy.Blocks(action.id);
    EditOutcome outcome{.problems = CheckAction(action)};
    outcome.id = PutNamed(policy, policy.actions, std::move(action));
    if (policy.Blocks(outcome.id) == blocked) return outcome;

    const auto usesAction = [&](const EventRow& event, const RuleRow&) { return event.actionId == outcome.id; };
    RefitEvents(policy, usesAction, FieldKey::kKinds, outcome.problems);
    return outcome;
}

EditOutcome PutRule(PolicyDraft& policy, RuleRow rule) {
    const bool blocking = std::ranges::any_of(
        policy.events, [&](const EventRow& event) { return event.ruleId == rule.id && policy.Blocks(event.actionId); });
    EditOutcome outcome{.problems = ChooseKind(policy, rule, blocking)};
    for (FieldProblem& problem : outcome.problems) {
        if (problem.field == FieldKey::kAction)
            problem = {FieldKey::kCondition, "A rule blocks with this. " + problem.text};
    }
    CheckRuleParams(policy, rule, outcome.problems);
    outcome.id = PutNamed(policy, policy.rules, std::move(rule));
    if (!outcome.problems.empty()) return outcome;

    const auto usesRule = [&](const EventRow& event, const RuleRow&) { return event.ruleId == outcome.id; };
    RefitEvents(policy, usesRule, FieldKey::kCondition, outcome.problems);
    return outcome;
}

EditOutcome PutEvent(PolicyDraft& policy, EventRow event, const RuleRow& wanted) {
    RuleRow rule = wanted;
    FieldProblems problems = ChooseKind(policy, rule, policy.Blocks(event.actionId));
    CheckRuleParams(policy, rule, problems);
    CheckSidesAndTime(policy, event.clientId, event.serverId, event.time, problems);
    if (!policy.actions.Find(event.actionId)) problems.push_back({FieldKey::kAction, "Choose what is to happen."});

    const EventRow* before = policy.events.Find(event.id);
    const bool isNew = before == nullptr;
    const RuleId formerRule = isNew ? kUnsavedId : before->ruleId;
    event.ruleId = FindOrAddRule(policy, rule, formerRule);
    const EventId id = PutNamed(policy, policy.events, std::move(event));
    if (isNew) PlaceNewEvent(policy, rule.serviceId);
    DropRuleIfUnwanted(policy, formerRule);
    return {id, std::move(problems)};
}

EditOutcome PutFilter(PolicyDraft& policy, FilterRow filter) {
    FieldProblems problems;
    if (!policy.services.Find(filter.serviceId)) problems.push_back({FieldKey::kService, "Choose a service."});
    CheckSidesAndTime(policy, filter.clientId, filter.serverId, filter.time, problems);
    if (filter.id == kUnsavedId) filter.order = policy.filters.rows.empty() ? 1 : policy.filters.rows.back().order + 1;
    return {PutNamed(policy, policy.filters, std::move(filter)), std::move(problems)};
}

EditOutcome PutUser(PolicyDraft& policy, UserRow user) {
    user.name = std::string(Trim(user.name));
    std::ranges::sort(user.events);
    FieldProblems problems = CheckUser(policy, user);
    return {policy.users.Put(std::move(user)), std::move(problems)};
}

EventType ListOf(const EventRow& event) {
    constexpr EventType kOwnLists[] = {EventType::Intrusion, EventType::Url, EventType::ActiveContent};
    return std::ranges::count(kOwnLists, event.type) != 0 ? event.type : EventType::General;
}

NetObjectId FindOrAddStations(PolicyDraft& policy, NetObjectRow object) {
    for (NetObjectRow known : policy.netObjects) {
        const NetObjectId id = std::exchange(known.id, object.id);
        known.name = object.name;
        if (known == object) return id;
    }
    return PutNamed(policy, policy.netObjects, std::move(object));
}

std::vector<ServiceId> WatchedServices(const PolicyDraft& policy) {
    std::vector<ServiceId> services;
    for (const EventRow& event : policy.events) {
        const RuleRow* rule = policy.rules.Find(event.ruleId);
        if (rule && std::ranges::count(services, rule->serviceId) == 0) services.push_back(rule->serviceId);
    }
    return services;
}

bool IsUdpParser(ParserId parser) {
    return parser == ParserId::DefaultUdp || parser == ParserId::DnsUdp || parser == ParserId::NfsUdp;
}

std::vector<std::string> UsesOf(const PolicyDraft& policy, CountedTable table, int32_t id) {
    std::vector<std::string> names;
    const auto collect = [&names](const auto& rows, auto refers) {
        for (const auto& row : rows) {
            if (refers(row)) names.push_back(row.name);
        }
    };
    const auto isSide = [id](const auto& row) { return row.clientId == id || row.serverId == id; };
    const auto isService = [id](const auto& row) { return row.serviceId == id; };
    switch (table) {
        case CountedTable::NetObjects:
            collect(policy.events, isSide);
            collect(policy.filters, isSide);
            collect(policy.netObjects, [id](const NetObjectRow& row) {
                return std::ranges::count(row.members, id, &NetGroupRow::objectId) != 0;
            });
            break;
        case CountedTable::Services:
            collect(policy.rules, isService);
            collect(policy.filters, isService);
            break;
        case CountedTable::Rules:
            collect(policy.events, [id](const EventRow& row) { return row.ruleId == id; });
            break;
        case CountedTable::Actions:
            collect(policy.events, [id](const EventRow& row) { return row.actionId == id; });
    }
    return names;
}

std::string DeleteDefinition(PolicyDraft& policy, CountedTable table, int32_t id) {
    const auto erase = [&](auto& rows) -> std::string {
        const std::vector<std::string> uses = UsesOf(policy, table, id);
        if (!uses.empty()) {
            return Format("%s cannot be deleted while it is used by %s.", Quoted(NameIn(rows, id)), DescribeUses(uses));
        }
        rows.Erase(id);
        return {};
    };
    if (table == CountedTable::NetObjects) return erase(policy.netObjects);
    if (table == CountedTable::Services) return erase(policy.services);
    if (table == CountedTable::Rules) return erase(policy.rules);
    if (const ActionRow* action = policy.actions.Find(id); action && action->IsSpecial()) {
        return Format("%s is a built-in alert and cannot be deleted. To silence it, edit it and untick everything.",
                      Quoted(action->name));
    }
    return erase(policy.actions);
}

void DeleteEvent(PolicyDraft& policy, EventId id) {
    const EventRow* event = policy.events.Find(id);
    if (!event) return;
    const RuleId rule = event->ruleId;
    policy.events.Erase(id);
    DropRuleIfUnwanted(policy, rule);
}

void MoveEvent(PolicyDraft& policy, EventId id, EventId other) {
    Move(policy.events, id, other);
}

void MoveFilter(PolicyDraft& policy, int32_t id, int32_t other) {
    Move(policy.filters, id, other);
}

}  // namespace ql
