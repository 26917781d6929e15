// The changes that can be made to a draft, each with the reasons for which it is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/edit/PolicyDraft.h"

namespace ql {

/// What is wrong, as a sentence, and the field of the form that it concerns.
struct FieldProblem {
    std::string field;
    std::string text;
};
using FieldProblems = std::vector<FieldProblem>;

namespace FieldKey {
inline constexpr char kName[] = "name";
inline constexpr char kClient[] = "client";
inline constexpr char kServer[] = "server";
inline constexpr char kService[] = "service";
inline constexpr char kCondition[] = "condition";
inline constexpr char kParams[] = "params";
inline constexpr char kAction[] = "action";
inline constexpr char kDays[] = "days";
inline constexpr char kKinds[] = "kinds";
inline constexpr char kPorts[] = "ports";
inline constexpr char kParser[] = "parser";
inline constexpr char kValue[] = "value";
inline constexpr char kMembers[] = "members";
inline constexpr char kExcluded[] = "excluded";
inline constexpr char kUser[] = "user";
inline constexpr char kUserDomain[] = "userDomain";

std::string Of(const KindInfo& kind, const FieldInfo& field);
}  // namespace FieldKey

struct EditOutcome {
    int32_t id = kUnsavedId;
    FieldProblems problems{};  ///< any: the draft is half changed and must be thrown away
};

/// Each adds the row, or replaces the one of its id, and adapts the rows that depend on it. A row without a name is
/// named after what it stands for.
EditOutcome PutNetObject(PolicyDraft& policy, NetObjectRow object);
EditOutcome PutService(PolicyDraft& policy, ServiceRow service);
EditOutcome PutAction(PolicyDraft& policy, ActionRow action);
/// The kind follows from the service and the condition.
EditOutcome PutRule(PolicyDraft& policy, RuleRow rule);
/// Finds or makes the rule with the service, condition and parameters of `wanted`; other events keep theirs. A new
/// event is placed before those that take every session of its service.
EditOutcome PutEvent(PolicyDraft& policy, EventRow event, const RuleRow& wanted);
EditOutcome PutFilter(PolicyDraft& policy, FilterRow filter);
EditOutcome PutUser(PolicyDraft& policy, UserRow user);

/// The list in which an event stands; the general one for a type that has none.
EventType ListOf(const EventRow& event);
/// The object that stands for the same stations, whatever its name; this one is added if there is none.
NetObjectId FindOrAddStations(PolicyDraft& policy, NetObjectRow object);
/// The services of the events, each once.
std::vector<ServiceId> WatchedServices(const PolicyDraft& policy);
bool IsUdpParser(ParserId parser);

/// The names of the rows that refer to one. While there are any, it cannot be deleted.
std::vector<std::string> UsesOf(const PolicyDraft& policy, CountedTable table, int32_t id);
/// Returns why it is refused; empty when the row is gone.
std::string DeleteDefinition(PolicyDraft& policy, CountedTable table, int32_t id);
void DeleteEvent(PolicyDraft& policy, EventId id);

/// The row takes the place of the other, which gives way.
void MoveEvent(PolicyDraft& policy, EventId id, EventId other);
void MoveFilter(PolicyDraft& policy, int32_t id, int32_t other);

}  // namespace ql
