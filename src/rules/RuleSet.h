// The policy in memory: the seven lists that the rules database is loaded into, and how rows become their objects.
#pragma once

#include "actions/ActionList.h"
#include "rules/EventTable.h"
#include "rules/Filter.h"
#include "rules/NetObjectList.h"
#include "rules/ServicesTable.h"

namespace ql {

class CKTAStrCrypt;
class CStationTable;

class RuleSet {
public:
    RuleSet(const CMyNetwork& network, CaptureDriver& driver) : netObjects(network, driver), m_network(network) {}

    /// Fills the empty lists. A bad row costs that row and a trace line; a missing table or column throws Error.
    void Load(Database& database, const CKTAStrCrypt& coder);
    /// Gives every domain the addresses of the stations that are known by a name in it.
    void AddKnownStations(const CStationTable& stations);
    void ClearLists();

    /// Each makes a row's object and lists it. Null, with a trace line, when the row names something that is missing.
    ServicePtr Add(const ServiceRow& row);
    NetObjectPtr Add(const NetObjectRow& row);
    RulePtr Add(const RuleRow& row);
    EventPtr Add(const EventRow& row);
    FilterPtr Add(const FilterRow& row);

    CParserList parsers;
    CServicesTable services;
    CNetObjectList netObjects;
    CActionList actions;
    CRuleList rules;
    CEventTable events;
    CFilterTable filters;

private:
    void LoadServices(const Database& database);
    void LoadNetObjects(const Database& database);
    void LinkMembers(CNetObject& owner) const;
    void LoadRules(const Database& database);
    void LoadFilters(const Database& database);

    const CMyNetwork& m_network;
};

}  // namespace ql
