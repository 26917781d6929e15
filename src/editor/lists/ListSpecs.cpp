#include "editor/lists/ListSpecs.h"

#include "editor/forms/Forms.h"
#include "rules/edit/PolicyEdits.h"
#include "rules/edit/Wording.h"

namespace ql {
namespace {

struct EventListTexts {
    EventType list;
    const char* title;
    const char* purpose;
};

constexpr EventListTexts kEventLists[] = {
    {EventType::General, "Monitor/Block/Alert Rules", "log, block or report the sessions of a service"},
    {EventType::Intrusion, "Intrusion Attempt Detection Rules",
     "catch failed logins, overlong requests or telltale data"},
    {EventType::Url, "URL Access Monitoring & Control Rules", "block or report web pages by category, rating or site"},
    {EventType::ActiveContent, "Malicious Applets & ActiveX Detection Rules",
     "block or report pages with ActiveX, scripts or applets"},
};

template <class Row, class MakeLine>
auto LinesOf(const DraftTable<Row>& table, MakeLine makeLine) {
    return [&table, makeLine] {
        std::vector<PolicyLine> lines;
        for (const Row& row : table) {
            if (std::optional<PolicyLine> line = makeLine(row)) lines.push_back(std::move(*line));
        }
        return lines;
    };
}

template <class Row, class Form>
auto EditWith(Form form, const Editing& editing, const DraftTable<Row>& table, Row fresh = {}) {
    return [form, editing, &table, fresh](QWidget* parent, int32_t id) {
        const Row* row = table.Find(id);
        return form(parent, editing, row ? Row(*row) : fresh);
    };
}

template <class Row>
auto EnableIn(DraftTable<Row>& table) {
    return [&table](int32_t id, bool enabled) {
        Row row = *table.Find(id);
        row.disabled = !enabled;
        table.Put(std::move(row));
    };
}

template <class Row>
auto EraseFrom(DraftTable<Row>& table) {
    return [&table](int32_t id) {
        table.Erase(id);
        return std::string();
    };
}

auto DeleteUnused(PolicyDraft& policy, CountedTable table) {
    return [&policy, table](int32_t id) { return DeleteDefinition(policy, table, id); };
}

std::string UsedBy(const PolicyDraft& policy, CountedTable table, int32_t id) {
    return JoinWords(UsesOf(policy, table, id), ", ");
}

void SetActionIcon(PolicyLine& line, const ActionRow* action) {
    const auto has = [action](ActionKind kind) { return action && action->kinds.contains(kind); };
    const bool blocks = has(ActionKind::Block) || has(ActionKind::DefineBlocker);
    const bool reports = action && action->kinds.size() > (has(ActionKind::Log) ? 1 : 0);
    line.icon = blocks                   ? "blocked"
                : has(ActionKind::EMail) ? "mail"
                : reports                ? "alert"
                : has(ActionKind::Log)   ? "file"
                                         : "dot";
    line.tone = blocks ? Tone::Danger : reports ? Tone::Warning : Tone::Plain;
}

PolicyLine EventLine(const PolicyDraft& policy, const EventRow& event) {
    const RuleRow* rule = policy.rules.Find(event.ruleId);
    PolicyLine line{event.id,
                    {event.name, StationName(policy, event.clientId), StationName(policy, event.serverId),
                     rule ? Describe(policy, *rule) : NameIn(policy.rules, event.ruleId), DescribeTime(event.time),
                     NameIn(policy.actions, event.actionId), event.description},
                    !event.disabled};
    SetActionIcon(line, policy.actions.Find(event.actionId));
    return line;
}

PolicyListSpec NetObjectListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const NetObjectRow& row) {
        return PolicyLine{row.id,
                          {row.name, std::string(NetObjectTypeName(row.type)), Describe(policy, row),
                           UsedBy(policy, CountedTable::NetObjects, row.id)}};
    };
    return {.title = "Network Objects",
            .icon = "network",
            .introduction = "The computers, subnets, domains and groups that rules can name as client or server.",
            .whenEmpty = "No network object yet. Click Add, or just type an address into a rule.",
            .headings = {{"Name", 26}, {"Kind", 16}, {"Stands for", 34}, {"Used by", 30}},
            .lines = LinesOf(policy.netObjects, line),
            .edit = EditWith(EditNetObject, editing, policy.netObjects, {.type = NetObjectType::Address}),
            .remove = DeleteUnused(policy, CountedTable::NetObjects)};
}

PolicyListSpec ServiceListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const ServiceRow& row) {
        return PolicyLine{row.id,
                          {row.name, Describe(policy, row), std::string(ParserName(policy.ParserOf(row.id))),
                           UsedBy(policy, CountedTable::Services, row.id)}};
    };
    return {.title = "Services",
            .icon = "service",
            .introduction = "A service names the server ports of one kind of traffic, and says how it is read.",
            .whenEmpty = "No service yet. Click Add.",
            .headings = {{"Name", 22}, {"Ports", 28}, {"Read as", 22}, {"Used by", 30}},
            .lines = LinesOf(policy.services, line),
            .edit = EditWith(EditService, editing, policy.services),
            .remove = DeleteUnused(policy, CountedTable::Services)};
}

PolicyListSpec RuleListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const RuleRow& row) {
        return PolicyLine{row.id, {row.name, Describe(policy, row), UsedBy(policy, CountedTable::Rules, row.id)}};
    };
    return {.title = "Rule Conditions",
            .icon = "rules",
            .introduction = "What the rules look for. Give a condition a name of your own, and every rule offers it.",
            .whenEmpty = "No condition yet. Each new rule brings its own.",
            .headings = {{"Name", 32}, {"Looks for", 44}, {"Used by", 30}},
            .lines = LinesOf(policy.rules, line),
            .edit = EditWith(EditCondition, editing, policy.rules),
            .remove = DeleteUnused(policy, CountedTable::Rules)};
}

PolicyListSpec ActionListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const ActionRow& row) {
        PolicyLine made{row.id,
                        {row.name, Describe(policy, row),
                         row.IsSpecial() ? "Built-in alert" : UsedBy(policy, CountedTable::Actions, row.id)}};
        SetActionIcon(made, &row);
        return made;
    };
    const auto ownFirst = [&policy, all = LinesOf(policy.actions, line)] {
        std::vector<PolicyLine> lines = all();
        std::ranges::stable_partition(lines,
                                      [&](const PolicyLine& at) { return !policy.actions.Find(at.id)->IsSpecial(); });
        return lines;
    };
    const auto form = [](QWidget* parent, const Editing& in, const ActionRow& row) {
        return EditAction(parent, in, row);
    };
    return {.title = "Actions",
            .icon = "action",
            .introduction = "What happens when a rule matches, or when the program raises one of its built-in alerts.",
            .whenEmpty = "No action yet. Click Add.",
            .headings = {{"Name", 38}, {"Does", 36}, {"Used by", 30}},
            .lines = ownFirst,
            .edit = EditWith(form, editing, policy.actions),
            .remove = DeleteUnused(policy, CountedTable::Actions)};
}

PolicyListSpec UserListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const UserRow& row) {
        std::vector<std::string> events;
        for (const EventId id : row.events) {
            if (const EventRow* event = policy.events.Find(id)) events.push_back(event->name);
        }
        return PolicyLine{row.id,
                          {row.name, row.passwordHash.empty() ? "None" : "Set",
                           events.empty() ? "Nothing" : JoinWords(events, ", ")}};
    };
    return {.title = "Users",
            .icon = "user",
            .introduction = "The operators who may log on besides the administrator, and what each may see.",
            .whenEmpty = "Only the administrator can log on. Click Add to let somebody see the sessions of some rules.",
            .headings = {{"Name", 26}, {"Password", 12}, {"Sees the sessions of", 30}},
            .lines = LinesOf(policy.users, line),
            .edit = EditWith(EditUser, editing, policy.users),
            .remove = EraseFrom(policy.users)};
}

}  // namespace

PolicyListSpec EventListSpec(const Editing& editing, EventType list) {
    PolicyDraft& policy = editing.policy;
    const EventListTexts& texts = *std::ranges::find(kEventLists, list, &EventListTexts::list);
    const auto line = [&policy, list](const EventRow& event) {
        return ListOf(event) == list ? std::optional(EventLine(policy, event)) : std::nullopt;
    };
    const auto remove = [&policy](EventId id) {
        DeleteEvent(policy, id);
        return std::string();
    };
    return {
        .title = texts.title,
        .introduction = "Rules are tried from the top, and the first that matches a session acts on it.",
        .whenEmpty = QString("No rule yet. Click Add to %1.").arg(texts.purpose),
        .headings =
            {{"Name", 31}, {"Who", 15}, {"To whom", 13}, {"What", 34}, {"When", 19}, {"Then", 27}, {"Description", 12}},
        .iconColumn = 5,
        .lines = LinesOf(policy.events, line),
        .edit = EditWith(EditEvent, editing, policy.events, {.type = list}),
        .remove = remove,
        .enable = EnableIn(policy.events),
        .move = [&policy](EventId id, EventId other) { MoveEvent(policy, id, other); }};
}

PolicyListSpec FilterListSpec(const Editing& editing) {
    PolicyDraft& policy = editing.policy;
    const auto line = [&policy](const FilterRow& row) {
        return PolicyLine{row.id,
                          {row.name, StationName(policy, row.clientId), StationName(policy, row.serverId),
                           NameIn(policy.services, row.serviceId), DescribeTime(row.time), row.description},
                          !row.disabled};
    };
    return {
        .title = "Exclude Services",
        .introduction = "Traffic that matches one of these lines is not captured, so no rule logs it.",
        .whenEmpty = "Nothing is excluded. Click Add to stop logging a host or a service.",
        .headings = {{"Name", 32}, {"Who", 16}, {"To whom", 16}, {"Service", 14}, {"When", 20}, {"Description", 16}},
        .lines = LinesOf(policy.filters, line),
        .edit = EditWith(EditFilter, editing, policy.filters),
        .remove = EraseFrom(policy.filters),
        .enable = EnableIn(policy.filters),
        .move = [&policy](int32_t id, int32_t other) { MoveFilter(policy, id, other); }};
}

std::vector<PolicyListSpec> DefinitionListSpecs(const Editing& editing) {
    return {NetObjectListSpec(editing), ServiceListSpec(editing), RuleListSpec(editing), ActionListSpec(editing),
            UserListSpec(editing)};
}

}  // namespace ql
