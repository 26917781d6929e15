// The rows of the policy in words, and the words that a user may type for stations and ports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/edit/PolicyDraft.h"

namespace ql {

std::string Quoted(std::string_view text);
/// "a, b and c", where `last` is " and ".
std::string JoinWords(const std::vector<std::string>& words, std::string_view last);
std::string DescribeSize(uint32_t bytes);

inline constexpr std::string_view kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
/// "Mon–Fri, 09:00–17:00"
std::string DescribeTime(const CEffeTim& time);

std::string_view NetObjectTypeName(NetObjectType type);
std::string_view ParserName(ParserId parser);

/// A row that is gone is called "(deleted)".
template <class Row>
std::string NameIn(const DraftTable<Row>& table, int32_t id) {
    const Row* row = table.Find(id);
    return row ? row->name : "(deleted)";
}
std::string StationName(const PolicyDraft& policy, NetObjectId id);

/// What a row stands for, whatever its name. A row that the user leaves without a name is called so.
std::string Describe(const PolicyDraft& policy, const NetGroupRow& member);
std::string Describe(const PolicyDraft& policy, const NetObjectRow& object);
std::string Describe(const PolicyDraft& policy, const ServiceRow& service);
std::string Describe(const PolicyDraft& policy, const RuleRow& rule);
std::string Describe(const PolicyDraft& policy, const ActionRow& action);
std::string Describe(const PolicyDraft& policy, const EventRow& event);
std::string Describe(const PolicyDraft& policy, const FilterRow& filter);

/// "80, 8000-8080"
std::string FormatPorts(const std::vector<PortRange>& ranges);
std::optional<std::vector<PortRange>> ParsePorts(std::string_view text);

/// An address, a subnet ("10.1.0.0/16", or with a dotted mask), a range ("10.0.0.5-10.0.0.9"), a MAC address or a
/// domain with a dot in it. The row has no name.
std::optional<NetObjectRow> ParseStations(std::string_view text);
bool IsDomainName(std::string_view text);

}  // namespace ql
