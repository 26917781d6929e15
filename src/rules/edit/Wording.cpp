#include "rules/edit/Wording.h"

#include <bit>

#include "core/Ascii.h"
#include "core/strings/Rules.h"
#include "rules/edit/Conditions.h"

namespace ql {
namespace {

constexpr int kAddressBits = 32;

std::string DescribeDays(uint8_t days) {
    const auto has = [days](size_t day) { return day < std::size(kDayNames) && (days >> day & 1) != 0; };
    std::vector<std::string> runs;
    for (size_t day = 0; day < std::size(kDayNames); ++day) {
        if (!has(day)) continue;
        std::string run(kDayNames[day]);
        if (has(day + 1) && has(day + 2)) {
            while (has(day + 1)) ++day;
            run.append("–").append(kDayNames[day]);
        }
        runs.push_back(run);
    }
    return runs.empty() ? "Never" : JoinWords(runs, ", ");
}

std::string DescribeMinute(uint16_t minute) {
    return Format("%02d:%02d", minute / CEffeTim::kMinutesPerHour, minute % CEffeTim::kMinutesPerHour);
}

Ipv4Address MaskOfLength(int bits) {
    return Ipv4Address::FromHostOrder(bits == 0 ? 0 : UINT32_MAX << (kAddressBits - bits));
}

std::string DescribeMask(Ipv4Address mask) {
    const int bits = std::countl_one(mask.HostOrder());
    return mask == MaskOfLength(bits) ? std::to_string(bits) : mask.ToString();
}

std::optional<Ipv4Address> ParseMask(std::string_view text) {
    const std::optional<uint8_t> bits = ParseNumber<uint8_t>(text);
    return bits && *bits <= kAddressBits ? MaskOfLength(*bits) : Ipv4Address::Parse(text);
}

std::string DescribeMembers(const PolicyDraft& policy, const NetObjectRow& object) {
    constexpr size_t kNamed = 4;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::min(object.members.size(), kNamed); ++i) {
        names.push_back(Describe(policy, object.members[i]));
    }
    if (object.members.size() > kNamed) names.push_back(Format("%d more", object.members.size() - kNamed));
    return JoinWords(names, " and ");
}

std::string DescribeSides(const PolicyDraft& policy, NetObjectId client, NetObjectId server) {
    return (client == kAnyStationId ? "" : " from " + StationName(policy, client)) +
           (server == kAnyStationId ? "" : " to " + StationName(policy, server));
}

}  // namespace

std::string Quoted(std::string_view text) {
    return Format("\"%s\"", text);
}

std::string JoinWords(const std::vector<std::string>& words, std::string_view last) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i != 0) joined += i + 1 == words.size() ? last : ", ";
        joined += words[i];
    }
    return joined;
}

std::string DescribeSize(uint32_t bytes) {
    constexpr uint32_t kKilobyte = 1024;
    if (bytes == 0 || bytes % kKilobyte != 0) return Format("%d bytes", bytes);
    const uint32_t kilobytes = bytes / kKilobyte;
    return kilobytes % kKilobyte != 0 ? Format("%d KB", kilobytes) : Format("%d MB", kilobytes / kKilobyte);
}

std::string DescribeTime(const CEffeTim& time) {
    if (time.IsAlways()) return "Always";
    const std::string days = time.weekDays == CEffeTim::kEveryDay ? "Daily" : DescribeDays(time.weekDays);
    if (time.startMinute == 0 && time.endMinute == CEffeTim::kLastMinute) return days;
    return Format("%s, %s–%s", days, DescribeMinute(time.startMinute), DescribeMinute(time.endMinute));
}

std::string_view NetObjectTypeName(NetObjectType type) {
    constexpr std::string_view kNames[] = {"Any station",      "IP address",      "MAC address",   "Subnet",
                                           "Address range",    "DNS domain",      "Group",         "Inside stations",
                                           "Outside stations", "Everyone except", "Logged-on user"};
    return static_cast<size_t>(type) < std::size(kNames) ? kNames[static_cast<size_t>(type)] : "Unknown";
}

std::string_view ParserName(ParserId parser) {
    constexpr std::string_view kNames[kParserCount] = {"Plain TCP data",
                                                       "Plain UDP data",
                                                       "SMTP (sending mail)",
                                                       "POP (fetching mail)",
                                                       "NNTP (news)",
                                                       "Telnet",
                                                       "FTP",
                                                       "HTTP (web)",
                                                       "DNS",
                                                       "DNS",
                                                       "NFS",
                                                       "NFS",
                                                       "IMAP (reading mail)"};
    return kNames[static_cast<size_t>(parser)];
}

std::string StationName(const PolicyDraft& policy, NetObjectId id) {
    return id == kAnyStationId ? Text(Str::AnyStation) : NameIn(policy.netObjects, id);
}

std::string Describe(const PolicyDraft& policy, const NetGroupRow& member) {
    if (member.type == NetGroupRow::Type::Object) return StationName(policy, member.objectId);
    return member.type == NetGroupRow::Type::Mac ? member.mac.ToString() : member.address.ToString();
}

std::string Describe(const PolicyDraft& policy, const NetObjectRow& object) {
    switch (object.type) {
        case NetObjectType::Address:
            return object.address.ToString();
        case NetObjectType::Mac:
            return object.mac.ToString();
        case NetObjectType::Subnet:
            return object.address.ToString() + "/" + DescribeMask(object.maskOrLast);
        case NetObjectType::Range:
            return object.address.ToString() + "-" + object.maskOrLast.ToString();
        case NetObjectType::Domain:
            return object.domain;
        case NetObjectType::Group:
            return DescribeMembers(policy, object);
        case NetObjectType::Negation:
            return "Everyone except " + DescribeMembers(policy, object);
        case NetObjectType::User:
            return "User " + (object.domain.empty() ? "" : object.domain + "\\") + object.user;
        default:
            return std::string(NetObjectTypeName(object.type));
    }
}

std::string Describe(const PolicyDraft&, const ServiceRow& service) {
    if (service.protocol == IpProtocol::Icmp) return "ICMP";
    return (service.protocol == IpProtocol::Tcp ? "TCP " : "UDP ") + FormatPorts(service.ranges);
}

std::string Describe(const PolicyDraft& policy, const RuleRow& rule) {
    const std::string service = NameIn(policy.services, rule.serviceId);
    if (rule.condition == Condition::SessionEnd) return Format("Any %s session", service);
    const ConditionInfo& info = DescribeCondition(rule.condition, policy.ParserOf(rule.serviceId));
    return std::string(Trim(Format("%s: %s %s", service, info.name, DescribeParams(info.form, rule.params))));
}

std::string Describe(const PolicyDraft&, const ActionRow& action) {
    // Logging comes with most actions, so what sets one apart is said first.
    std::vector<std::string> steps;
    for (const KindInfo& info : AllActionKinds()) {
        if (info.kind == ActionKind::Log || !action.kinds.contains(info.kind)) continue;
        steps.emplace_back(info.label);
        if (steps.size() > 1) steps.back()[0] = ToLower(steps.back()[0]);
    }
    if (action.kinds.contains(ActionKind::Log)) steps.emplace_back(steps.empty() ? "Log the session" : "log it");
    return steps.empty() ? "Do nothing" : JoinWords(steps, " and ");
}

std::string Describe(const PolicyDraft& policy, const EventRow& event) {
    const RuleRow* rule = policy.rules.Find(event.ruleId);
    if (!rule) return {};
    const std::string what =
        rule->condition == Condition::SessionEnd ? NameIn(policy.services, rule->serviceId) : Describe(policy, *rule);
    return (policy.Blocks(event.actionId) ? "Block " : "") + what +
           DescribeSides(policy, event.clientId, event.serverId);
}

std::string Describe(const PolicyDraft& policy, const FilterRow& filter) {
    return "Ignore " + NameIn(policy.services, filter.serviceId) +
           DescribeSides(policy, filter.clientId, filter.serverId);
}

std::string FormatPorts(const std::vector<PortRange>& ranges) {
    std::vector<std::string> words;
    for (const auto [low, high] : ranges) words.push_back(low == high ? Format("%d", low) : Format("%d-%d", low, high));
    return JoinWords(words, ", ");
}

std::optional<std::vector<PortRange>> ParsePorts(std::string_view text) {
    std::vector<PortRange> ranges;
    for (const std::string_view entry : Split(Trim(text), ",;")) {
        const auto [first, last] = SplitOnce(entry, '-');
        const std::optional<uint16_t> low = ParseNumber<uint16_t>(Trim(first));
        const std::optional<uint16_t> high = first == entry ? low : ParseNumber<uint16_t>(Trim(last));
        if (!low || !high || *low == 0 || *high < *low) return std::nullopt;
        ranges.push_back({*low, *high});
    }
    return ranges;
}

bool IsDomainName(std::string_view text) {
    // A last label without a letter is more likely a mistyped address.
    const std::string_view lastLabel = text.substr(text.rfind('.') + 1);
    return !lastLabel.empty() && IsLetter(lastLabel.front()) && text.find("..") == std::string_view::npos &&
           std::ranges::all_of(text,
                               [](char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_'; });
}

std::optional<NetObjectRow> ParseStations(std::string_view text) {
    text = Trim(text);
    if (const auto address = Ipv4Address::Parse(text)) return {{.type = NetObjectType::Address, .address = *address}};
    if (const auto mac = MacAddress::Parse(text)) return {{.type = NetObjectType::Mac, .mac = *mac}};

    const size_t separator = text.find_first_of("/-");
    if (const auto first = Ipv4Address::Parse(Trim(text.substr(0, separator)))) {
        const bool subnet = text[separator] == '/';
        const std::string_view rest = Trim(text.substr(separator + 1));
        const std::optional<Ipv4Address> second = subnet ? ParseMask(rest) : Ipv4Address::Parse(rest);
        if (!second || (!subnet && *second < *first)) return std::nullopt;
        return {{.type = subnet ? NetObjectType::Subnet : NetObjectType::Range,
                 .address = subnet ? *first & *second : *first,
                 .maskOrLast = *second}};
    }
    if (!IsDomainName(text) || text.find('.') == std::string_view::npos) return std::nullopt;
    return {{.type = NetObjectType::Domain, .domain = ToLower(text)}};
}

}  // namespace ql
