#include "rules/define/Definition.h"

#include <set>

#include "actions/ActionStorage.h"
#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionLog.h"
#include "core/Options.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr auto kLogOnly = static_cast<uint32_t>(ActionKind::Log);
constexpr auto kLogAndBlock = kLogOnly | static_cast<uint32_t>(ActionKind::Block);

using Names = std::set<std::string>;

// The names in a list; `nameOf` gives an empty one for an object whose name is free again.
template <class List, class NameOf>
Names NamesIn(const List& list, NameOf nameOf) {
    Names names;
    for (const auto& object : list.All()) names.insert(nameOf(*object));
    return names;
}

template <class Candidate>
std::string FirstFree(const Names& taken, Candidate candidate) {
    for (int number = 1;; ++number) {
        if (std::string name = candidate(number); !taken.contains(name)) return name;
    }
}

std::string FirstFree(const Names& taken, std::string_view format, const CService& service) {
    const bool namesService = format.find("%s") != std::string_view::npos;
    return FirstFree(taken, [&](int n) { return namesService ? Format(format, service.name, n) : Format(format, n); });
}

template <class Test>
ActionPtr FindAction(const CActionList& actions, uint32_t mask, Test test) {
    for (const ActionPtr& action : actions.All()) {
        const bool ordinary = !action->Deleted() && action->SpecId() == Action::kOrdinary;
        if (ordinary && action->Mask() == mask && test(*action)) return action;
    }
    return nullptr;
}

}  // namespace

bool IsNoStation(const StationChoice& station) {
    const StationId* const id = std::get_if<StationId>(&station);
    return id && (*id == 0 || *id == kNoStation);
}

Database& Definition::Db() {
    if (!m_database) {
        m_database = m_file.Open();
        m_transaction.emplace(*m_database);
    }
    return *m_database;
}

EventPtr Definition::FindEvent(EventId id, std::string_view traceName) const {
    const EventPtr event = m_set.events.FindById(id);
    if (!event || event->IsDeleted()) {
        throw Error(Format("Error: Invalid Event ID in %s.", traceName.empty() ? m_operation : traceName));
    }
    return event;
}

NetObjectId Definition::DefineNetworkObject(StationChoice station, StationSide side, const EventPtr& event) {
    const bool isClient = side == StationSide::Client;
    if (IsNoStation(station)) {
        return event ? (isClient ? event->GetClient() : event->GetServer())->Id() : DefineAnyStation();
    }
    if (const Ipv4Address* address = std::get_if<Ipv4Address>(&station)) {
        return DefineStation(address->ToString(), *address, {});
    }
    const StationId id = std::get<StationId>(station);
    const std::optional<StationInfo> known = (isClient ? m_context.clients : m_context.servers).GetStation(id);
    if (!known || known->ip.IsZero()) throw Error(Format("Error: %s - station %d has no address.", m_operation, id));
    return DefineStation(known->name, known->ip, known->mac);
}

NetObjectId Definition::DefineAnyStation() {
    const auto isAny = [](const NetObjectRow& row) {
        return row.type == NetObjectType::Any && !row.deleted && row.id != kAnyStationId;
    };
    if (const auto listed = m_set.netObjects.FindIf([&](const CNetObject& object) { return isAny(object.Row()); })) {
        return listed->Id();
    }
    const auto made = std::ranges::find_if(m_objects, isAny);
    return made != m_objects.end() ? made->id : AddObject({}, "Any Station/QZdefined");
}

NetObjectId Definition::DefineStation(const std::string& name, Ipv4Address address, MacAddress mac) {
    // An outside station's MAC address is a router's, which stands for everyone behind it. Without a definition of
    // the network a station counts as inside.
    const NetworkDefinition& network = m_context.network.Definition();
    if (!CountsAsInternal(network.Classify(address))) mac = {};

    const NetObjectPtr listed = m_set.netObjects.FindIf(
        [&](const CNetObject& object) { return object.IsSingleStation() && object.Match(address, mac); });
    if (listed) return listed->Id();
    if (network.dynamicIpAssignment && !mac.IsZero()) return AddObject({.type = NetObjectType::Mac, .mac = mac}, name);
    return AddObject({.type = NetObjectType::Address, .address = address}, name);
}

NetObjectId Definition::AddObject(NetObjectRow object, std::string_view baseName) {
    Names taken = NamesIn(m_set.netObjects, [](const CNetObject& o) { return o.IsDeleted() ? "" : o.Name(); });
    for (const NetObjectRow& made : m_objects) taken.insert(made.name);
    object.name = FirstFree(taken, [baseName](int n) { return Format("%s - %d", baseName, n); });
    object.WriteToDB(Db());
    return m_objects.emplace_back(std::move(object)).id;
}

ServicePtr Definition::DefineService(ServiceChoice choice) {
    if (const ServicePort* port = std::get_if<ServicePort>(&choice)) {
        const ServicePtr service = m_set.services.FindByPort(port->protocol, port->port);
        return service ? service : AddService(*port);
    }
    const ServiceId* const id = std::get_if<ServiceId>(&choice);
    const ServicePtr service =
        id ? m_set.services.FindById(*id) : m_set.services.FindBySessionType(std::get<SessionType>(choice));
    if (!service || service->deleted) throw Error(Format("Error: %s - there is no such service.", m_operation));
    return service;
}

ServicePtr Definition::AddService(ServicePort port) {
    const bool tcp = port.protocol == IpProtocol::Tcp;
    const auto parser = m_set.parsers.FindByQZID(tcp ? ParserId::DefaultTcp : ParserId::DefaultUdp);
    if (!parser || (!tcp && port.protocol != IpProtocol::Udp)) {
        throw Error(Format("Error: %s - no parser follows IP protocol %d.", m_operation, port.protocol));
    }
    const Names taken = NamesIn(m_set.services, [](const CService& s) { return s.deleted ? "" : s.name; });
    const auto candidate = [&](int n) {
        return Format("%s:%d Quenderlane Defined Service - %d", tcp ? "TCP" : "UDP", port.port, n);
    };
    ServiceRow row{.name = FirstFree(taken, candidate),
                   .parserRowId = parser->id,
                   .protocol = port.protocol,
                   .ranges = {{port.port, port.port}}};
    row.WriteToDB(Db());
    return m_service = MakeService(row, *parser);
}

ActionId Definition::DefineLogAction(bool logContent) {
    const auto fits = [logContent](const Action& a) { return a.Get<ActionLog>()->KeepsContent() == logContent; };
    if (const ActionPtr listed = FindAction(m_set.actions, kLogOnly, fits)) return listed->Id();

    Action action(Action::kUnsaved, Action::kOrdinary, "");
    action.Add<ActionLog>().logContent.Set(logContent ? ActionLog::kKeepContent : 0);
    return AddAction(std::move(action), "Simple Log Action");
}

ActionId Definition::DefineBlockAction(std::string_view name, const std::optional<std::string>& message) {
    const std::string defaultMessage = m_context.options.defaultBlockMessage.Get();
    const auto fits = [&](const Action& action) {
        const ActionBlock& block = *action.Get<ActionBlock>();
        return !*block.passThrough && (!message || block.GetBlockingMessage(defaultMessage) == *message);
    };
    if (const ActionPtr listed = FindAction(m_set.actions, kLogAndBlock, fits)) return listed->Id();

    Action action(Action::kUnsaved, Action::kOrdinary, "");
    action.Add<ActionLog>().logContent.Set(0);
    action.Add<ActionBlock>().message.Set(message.value_or(defaultMessage));
    return AddAction(std::move(action), name);
}

ActionId Definition::AddAction(Action action, std::string_view baseName) {
    const Names taken = NamesIn(m_set.actions, [](const Action& a) { return a.Deleted() ? "" : a.Name(); });
    const auto candidate = [baseName](int n) {
        return n == 1 ? std::string(baseName) : Format("%s %d", baseName, n - 1);
    };
    action.Rename(FirstFree(taken, candidate));
    action.SaveToDB({Db(), m_context.coder});
    m_action = std::make_shared<const Action>(std::move(action));
    return m_action->Id();
}

RuleKindRow Definition::FindRuleKind(const EventRecipe& recipe, const CService& service) {
    for (const RuleKindRow& kind : ReadRuleKinds(Db())) {
        // Any block kind serves a rule that only logs.
        const bool blocksAsWanted = recipe.blockKind == BlockKind::None || kind.blockKind == recipe.blockKind;
        if (kind.parserRowId == service.parser.id && kind.condition == recipe.condition && blocksAsWanted) return kind;
    }
    throw Error("Error: DefineRule - cannot find parser ID.");
}

void Definition::DefineEvent(const EventRecipe& recipe, Sides sides, const CService& service, ActionId action,
                             CEffeTim time, std::vector<RuleParamRow> params) {
    // Only a blocker takes the name of a deleted rule or event.
    const bool reuse = recipe.blockKind != BlockKind::None;
    const Names ruleNames = NamesIn(m_set.rules, [reuse](const CRule& r) { return reuse && r.deleted ? "" : r.name; });
    const Names eventNames =
        NamesIn(m_set.events, [reuse](const CQZEvent& e) { return reuse && e.IsDeleted() ? "" : e.Name(); });

    m_rule = RuleRow{
        .name = FirstFree(ruleNames, recipe.ruleName, service), .serviceId = service.id, .params = std::move(params)};
    m_rule->SetKind(FindRuleKind(recipe, service));
    m_rule->WriteToDB(Db());

    m_event = EventRow{.name = FirstFree(eventNames, recipe.eventName, service),
                       .clientId = sides.client,
                       .serverId = sides.server,
                       .ruleId = m_rule->id,
                       .actionId = action,
                       .time = time,
                       .order = HighestOrder("Events") + 1,
                       .type = recipe.type,
                       .description = std::string(recipe.description)};
    m_event->WriteToDB(Db());

    CountReference(CountedTable::NetObjects, sides.client);
    CountReference(CountedTable::NetObjects, sides.server);
    CountReference(CountedTable::Rules, m_rule->id);
    CountReference(CountedTable::Actions, action);
    CountReference(CountedTable::Services, service.id);
}

void Definition::DefineFilter(Sides sides, const CService& service) {
    const Names taken = NamesIn(m_set.filters, [](const CFilter& f) { return f.row.deleted ? "" : f.row.name; });
    m_filter = FilterRow{.name = FirstFree(taken, "Quenderlane Defined Excluded Service (%d)", service),
                         .clientId = sides.client,
                         .serverId = sides.server,
                         .serviceId = service.id,
                         .order = HighestOrder("Filters"),
                         .description = "Filter Added with Exclude Service dialog"};
    m_filter->WriteToDB(Db());

    constexpr std::string_view kOtherFailure = "Error: %s - cannot update reference counters.";
    CountReference(CountedTable::NetObjects, sides.client);
    CountReference(CountedTable::NetObjects, sides.server, kOtherFailure);
    CountReference(CountedTable::Services, service.id, kOtherFailure);
}

int32_t Definition::HighestOrder(std::string_view table) {
    return static_cast<int32_t>(Db().QueryInt(Format(R"(SELECT MAX("Order") FROM %s)", table)).value_or(0));
}

void Definition::CountReference(CountedTable table, int32_t id, std::string_view failure) {
    if (!AddReference(Db(), table, id)) throw Error(Format(failure, m_operation));
}

EventPtr Definition::Commit() {
    if (m_transaction) m_transaction->Commit();

    CaptureDriver& driver = m_context.driver;
    for (const NetObjectRow& object : m_objects) m_set.Add(object)->AddToDriver(driver);
    if (m_service) {
        m_set.services.Add(m_service);
        m_service->AddToDriver(driver);
    }
    if (m_action) m_set.actions.Add(m_action);
    if (m_rule) m_set.Add(*m_rule);
    if (m_filter) m_set.Add(*m_filter)->AddToDriver(driver);
    if (!m_event) return nullptr;

    const EventPtr event = m_set.Add(*m_event);
    event->AddToDriver(driver, m_context.options.defaultBlockMessage.Get());
    return event;
}

}  // namespace ql
