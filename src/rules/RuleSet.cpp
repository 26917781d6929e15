#include "rules/RuleSet.h"

#include "actions/ActionStorage.h"
#include "core/Trace.h"
#include "core/strings/Rules.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

template <class Pointer>
bool IsFound(const Pointer& object, std::string_view column, int32_t id, std::string_view table) {
    if (!object) TraceWrite("Error: Invalid %s:%d in %s Table.\r\n", column, id, table);
    return object != nullptr;
}

}  // namespace

// Each table comes after those that it refers to.
void RuleSet::Load(Database& database, const CKTAStrCrypt& coder) {
    LoadServices(database);
    LoadNetObjects(database);
    actions.Load({database, coder});
    LoadRules(database);
    LoadFilters(database);
}

void RuleSet::ClearLists() {
    filters.Clear();
    events.Clear();
    rules.Clear();
    actions.RemoveAll();
    netObjects.Clear();
    services.RemoveAll();
    parsers.Clear();
}

void RuleSet::LoadServices(const Database& database) {
    for (const CParserEntry& entry : ReadParsers(database)) parsers.Add(entry);
    for (const ServiceRow& row : ReadServices(database)) Add(row);
}

void RuleSet::LoadNetObjects(const Database& database) {
    for (const NetObjectRow& row : ReadNetObjects(database)) Add(row);
    Add(NetObjectRow{.id = kAnyStationId, .name = Text(Str::AnyStation)});
    for (const NetObjectPtr& object : netObjects.All()) {
        if (!object->IsDeleted()) LinkMembers(*object);
    }
}

void RuleSet::LinkMembers(CNetObject& owner) const {
    std::optional<NetObjectId> excluded;
    for (const NetGroupRow& row : owner.Row().members) {
        if (row.type != NetGroupRow::Type::Object) continue;
        const NetObjectPtr member = netObjects.FindById(row.objectId);
        if (!IsFound(member, "NetObjectId", row.objectId, "NetGroups") || member->IsDeleted()) continue;

        if (excluded) {
            TraceWrite("Ambiguos references to exclude object: %d and %d\r\n", *excluded, row.objectId);
        } else if (!owner.AddMember(member)) {
            TraceWrite("Error: NetObject %d would contain itself through NetObject %d.\r\n", owner.Id(), row.objectId);
        } else if (owner.Type() == NetObjectType::Negation) {
            excluded = row.objectId;
        }
    }
}

void RuleSet::AddKnownStations(const CStationTable& stations) {
    for (const NetObjectPtr& object : netObjects.All()) {
        if (object->Type() != NetObjectType::Domain) continue;
        for (const Ipv4Address address : stations.FindByDomain(object->Row().domain)) object->AddDomainAddress(address);
    }
}

void RuleSet::LoadRules(const Database& database) {
    for (const RuleRow& row : ReadRules(database)) Add(row);
    for (const EventRow& row : ReadEvents(database)) Add(row);
}

void RuleSet::LoadFilters(const Database& database) {
    for (const FilterRow& row : ReadFilters(database)) Add(row);
}

ServicePtr RuleSet::Add(const ServiceRow& row) {
    const auto parser = parsers.FindById(row.parserRowId);
    if (!IsFound(parser, "Parser ID", row.parserRowId, "Services")) return nullptr;

    const ServicePtr service = MakeService(row, *parser);
    services.Add(service);
    return service;
}

NetObjectPtr RuleSet::Add(const NetObjectRow& row) {
    const auto object = std::make_shared<CNetObject>(row, m_network);
    netObjects.Add(object);
    return object;
}

RulePtr RuleSet::Add(const RuleRow& row) {
    CRule rule{.id = row.id,
               .name = row.name,
               .service = services.FindById(row.serviceId),
               .sessionTypeMask = row.sessionTypeMask,
               .condition = row.condition,
               .blockKind = row.blockKind,
               .deleted = row.deleted};
    if (!rule.service) {
        TraceWrite("Error: Invalid ServiceID:%d in rules table defenition.\r\n", row.serviceId);
        return nullptr;
    }
    for (const RuleParamRow& paramRow : row.params) {
        if (auto param = CRuleParam::FromRow(paramRow)) rule.params.push_back(std::move(*param));
    }
    const auto shared = std::make_shared<const CRule>(std::move(rule));
    rules.Add(shared);
    return shared;
}

EventPtr RuleSet::Add(const EventRow& row) {
    EventParts parts;
    if (!row.deleted) {
        parts = {netObjects.FindById(row.clientId), netObjects.FindById(row.serverId), rules.FindById(row.ruleId),
                 actions.FindById(row.actionId)};
        const bool complete = IsFound(parts.client, "ClientID", row.clientId, "Events") &&
                              IsFound(parts.server, "ServerID", row.serverId, "Events") &&
                              IsFound(parts.rule, "RuleID", row.ruleId, "Events") &&
                              IsFound(parts.action, "ActionID", row.actionId, "Events");
        if (!complete) return nullptr;
    }
    const auto event = std::make_shared<CQZEvent>(row, std::move(parts));
    events.Add(event);
    return event;
}

FilterPtr RuleSet::Add(const FilterRow& row) {
    const ServicePtr service = services.FindById(row.serviceId);
    const bool complete = IsFound(netObjects.FindById(row.clientId), "ClientID", row.clientId, "Filters") &&
                          IsFound(netObjects.FindById(row.serverId), "ServerID", row.serverId, "Filters") &&
                          IsFound(service, "ServiceID", row.serviceId, "Filters");
    if (!complete) return nullptr;
    const auto filter = std::make_shared<const CFilter>(CFilter{row, service});
    filters.Add(filter);
    return filter;
}

}  // namespace ql
