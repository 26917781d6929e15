// One definition made from a session. It finds or writes the rows that it needs inside one transaction, and touches the
// running rules only after the commit.
#pragma once

#include <optional>
#include <vector>

#include "rules/RulesDB.h"
#include "store/MyNetwork.h"

namespace ql {

/// What sets the kinds of definition apart. The names are formats for the service's name, if they use it, and a number.
struct EventRecipe {
    Condition condition;
    BlockKind blockKind;
    std::string_view ruleName;
    std::string_view eventName;
    std::string_view description;
    EventType type = EventType::General;
};

struct Sides {
    NetObjectId client = kAnyStationId;
    NetObjectId server = kAnyStationId;
};

/// Every step throws Error with the line for the trace log. Without Commit nothing has happened.
class Definition {
public:
    Definition(std::string_view operation, const RulesFile& file, RuleSet& set, const RulesContext& context)
        : m_operation(operation), m_file(file), m_set(set), m_context(context) {}

    /// A missing event is traced under the operation's name, or the one given.
    EventPtr FindEvent(EventId id, std::string_view traceName = {}) const;

    /// "No particular station" is the event's own side or, without an event, an any-station object.
    NetObjectId DefineNetworkObject(StationChoice station, StationSide side, const EventPtr& event = nullptr);
    NetObjectId DefineAnyStation();
    ServicePtr DefineService(ServiceChoice choice);
    ActionId DefineLogAction(bool logContent);
    /// Without a message, any action that just logs and blocks will do.
    ActionId DefineBlockAction(std::string_view name, const std::optional<std::string>& message = std::nullopt);

    void DefineEvent(const EventRecipe& recipe, Sides sides, const CService& service, ActionId action, CEffeTim time,
                     std::vector<RuleParamRow> params = {});
    void DefineFilter(Sides sides, const CService& service);

    /// Commits, lists the new objects and sends them to the driver. Returns the new event, if there is one.
    EventPtr Commit();

private:
    /// Opens the file when first asked, so that a definition that needs no new row costs nothing.
    Database& Db();
    NetObjectId DefineStation(const std::string& name, Ipv4Address address, MacAddress mac);
    NetObjectId AddObject(NetObjectRow object, std::string_view baseName);
    ServicePtr AddService(ServicePort port);
    ActionId AddAction(Action action, std::string_view baseName);
    RuleKindRow FindRuleKind(const EventRecipe& recipe, const CService& service);
    int32_t HighestOrder(std::string_view table);
    /// `failure` is the format of the trace line, for the operation's name.
    void CountReference(CountedTable table, int32_t id,
                        std::string_view failure = "Error: %s - cannot updated reference counters.");

    const std::string_view m_operation;
    const RulesFile& m_file;
    RuleSet& m_set;
    const RulesContext& m_context;
    std::unique_ptr<Database> m_database;
    std::optional<Transaction> m_transaction;

    std::vector<NetObjectRow> m_objects;
    ServicePtr m_service;
    ActionPtr m_action;
    std::optional<RuleRow> m_rule;
    std::optional<EventRow> m_event;
    std::optional<FilterRow> m_filter;
};

bool IsNoStation(const StationChoice& station);

}  // namespace ql
