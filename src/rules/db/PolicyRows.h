// The policy as the rules database stores it: plain rows that refer to each other by id. The loader, the definitions
// made from sessions and the editor all read and write it through these.
//
// WriteToDB adds an unsaved row and takes its new id, or else updates the row; the rows that belong to it (ports,
// members, parameters) are replaced. It leaves RefCount alone. Everything here throws DatabaseError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/PortMap.h"
#include "platform/Address.h"
#include "rules/EffeTim.h"
#include "rules/ParserEntry.h"
#include "rules/RuleCodes.h"

namespace ql {

class Database;
enum class LogonKind : uint8_t;

using NetObjectId = int32_t;
using RuleId = int32_t;

/// The built-in "Any Station", which has no row.
inline constexpr NetObjectId kAnyStationId = 0;

struct ServiceRow {
    ServiceId id = kUnsavedId;
    std::string name{};
    int32_t parserRowId = 0;  ///< Parsers.Id
    IpProtocol protocol = IpProtocol::Tcp;
    std::vector<PortRange> ranges{};
    bool textual = false;
    bool deleted = false;

    void WriteToDB(Database& database);
    bool operator==(const ServiceRow&) const = default;
};

/// The numbers are those of the file.
enum class NetObjectType : uint8_t { Any, Address, Mac, Subnet, Range, Domain, Group, Inside, Outside, Negation, User };

struct NetGroupRow {
    enum class Type : uint8_t { Address, Mac, Object };

    Type type = Type::Address;
    Ipv4Address address{};
    MacAddress mac{};
    NetObjectId objectId = 0;

    bool operator==(const NetGroupRow&) const = default;
};

struct NetObjectRow {
    NetObjectId id = kUnsavedId;
    std::string name{};
    NetObjectType type = NetObjectType::Any;
    Ipv4Address address{};     ///< Address, Subnet; the first of a Range
    Ipv4Address maskOrLast{};  ///< Subnet, Range
    MacAddress mac{};
    std::string domain{};                  ///< Domain; the domain pattern of a User
    std::string user{};                    ///< the name pattern of a User
    std::optional<LogonKind> logonKind{};  ///< User; none: any
    std::vector<NetGroupRow> members{};    ///< of a Group; the one excluded object of a Negation
    bool deleted = false;

    void WriteToDB(Database& database);
    bool operator==(const NetObjectRow&) const = default;
};

/// A kind of rule that a parser offers: a row of ParserRuleTypes.
struct RuleKindRow {
    int32_t id = 0;
    int32_t parserRowId = 0;
    uint32_t sessionTypeMask = 0;
    Condition condition{};
    BlockKind blockKind{};
};

struct RuleParamRow {
    ParamType type{};
    uint32_t number1 = 0;
    uint32_t number2 = 0;
    std::string string{};
    std::string message{};

    bool operator==(const RuleParamRow&) const = default;
};

struct RuleRow {
    RuleId id = kUnsavedId;
    std::string name{};
    ServiceId serviceId = 0;
    int32_t parserRuleTypeId = 0;
    /// These three are read from the rule's kind, and never written.
    uint32_t sessionTypeMask = 0;
    Condition condition{};
    BlockKind blockKind{};
    std::vector<RuleParamRow> params{};
    bool deleted = false;

    void SetKind(const RuleKindRow& kind);
    void WriteToDB(Database& database);
    bool operator==(const RuleRow&) const = default;
};

struct EventRow {
    EventId id = kUnsavedId;
    std::string name{};
    NetObjectId clientId = kAnyStationId;
    NetObjectId serverId = kAnyStationId;
    RuleId ruleId = 0;
    int32_t actionId = 0;
    CEffeTim time{};
    uint8_t priority = 0;
    int32_t order = 0;
    EventType type = EventType::General;
    std::string description{};
    bool disabled = false;
    bool deleted = false;

    void WriteToDB(Database& database);
    bool operator==(const EventRow&) const = default;
};

struct FilterRow {
    int32_t id = kUnsavedId;
    std::string name{};
    NetObjectId clientId = kAnyStationId;
    NetObjectId serverId = kAnyStationId;
    ServiceId serviceId = 0;
    CEffeTim time{};
    int32_t order = 0;
    std::string description{};
    bool disabled = false;
    bool deleted = false;

    void WriteToDB(Database& database);
    bool operator==(const FilterRow&) const = default;
};

/// Each reads a whole table, deleted rows included. A row that makes no sense is traced and left out.
std::vector<CParserEntry> ReadParsers(const Database& database);
std::vector<ServiceRow> ReadServices(const Database& database);
std::vector<NetObjectRow> ReadNetObjects(const Database& database);
std::vector<RuleKindRow> ReadRuleKinds(const Database& database);
std::vector<RuleRow> ReadRules(const Database& database);
/// In the order in which they are tried.
std::vector<EventRow> ReadEvents(const Database& database);
std::vector<FilterRow> ReadFilters(const Database& database);

/// The tables whose rows count the references to them.
enum class CountedTable { NetObjects, Services, Rules, Actions };

/// Adds one to a row's RefCount. False when there is no such row; "Any Station" needs none.
bool AddReference(Database& database, CountedTable table, int32_t id);

}  // namespace ql
