// Orders for a Linux firewall: elements for the sets of our own nftables table, sent over ssh. Each shape of order
// has one set, and chains that test it; the script can be run any number of times.
#include "core/Ascii.h"
#include "driver/FrameHeaders.h"
#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/Reach.h"

namespace ql {
namespace {

constexpr std::string_view kTable = "inet quenderlane";
constexpr uint16_t kSshPort = 22;

// The header fields that an order tests, as nftables concatenates them.
struct Match {
    std::string name;
    std::string expression;
    std::string type;
    std::string element;

    void Add(std::string_view fieldName, std::string_view field, std::string_view fieldType, const std::string& value) {
        const std::string_view dot = name.empty() ? "" : " . ";
        name += Format("_%s", fieldName);
        expression += Format("%s%s", dot, field);
        type += Format("%s%s", dot, fieldType);
        element += Format("%s%s", dot, value);
    }
};

bool MayHavePorts(IpProtocol protocol) {
    return protocol == IpProtocol::None || protocol == IpProtocol::Tcp || protocol == IpProtocol::Udp;
}

Match MatchOf(std::optional<Ipv4Address> source, std::optional<Ipv4Address> target, uint8_t protocol = 0,
              uint16_t port = 0) {
    Match match;
    if (source) match.Add("from", "ip saddr", "ipv4_addr", source->ToString());
    if (target) match.Add("to", "ip daddr", "ipv4_addr", target->ToString());
    if (protocol != 0) match.Add("protocol", "ip protocol", "inet_proto", std::to_string(protocol));
    if (port != 0 && MayHavePorts(IpProtocol{protocol}))
        match.Add("port", "th dport", "inet_service", std::to_string(port));
    if (match.name.empty()) match.Add("all", "meta nfproto", "nf_proto", "ipv4");
    return match;
}

std::vector<Match> MatchesOf(const FirewallMessage& order) {
    switch (order.filter) {
        case FirewallFilter::Source:
            return {MatchOf(order.host, {})};
        case FirewallFilter::Destination:
            return {MatchOf({}, order.host)};
        case FirewallFilter::Either:
            return {MatchOf(order.host, {}), MatchOf({}, order.host)};
        case FirewallFilter::Connection:
            return {MatchOf(order.host, order.host2, order.protocol, order.port)};
    }
    throw FinalError(Format("the firewall filter %d is not known", order.filter));
}

std::string_view VerdictName(FirewallVerdict verdict) {
    switch (verdict) {
        case FirewallVerdict::Drop:
            return "drop";
        case FirewallVerdict::Reject:
            return "reject";
        case FirewallVerdict::LogOnly:
            return "continue";
    }
    throw FinalError(Format("the firewall action %d is not known", verdict));
}

bool Logs(const FirewallMessage& order) {
    return order.log || order.verdict == FirewallVerdict::LogOnly;
}

std::string SetName(const FirewallMessage& order, const Match& match) {
    return Format("%s%s%s", Logs(order) ? "log_" : "", VerdictName(order.verdict), match.name);
}

std::string Element(const FirewallMessage& order, const Match& match) {
    return order.expiration > 0s ? Format("%s timeout %ds", match.element, order.expiration.count()) : match.element;
}

std::string Script(const FirewallMessage& order) {
    std::string script = Format("add table %s\n", kTable);
    for (const Match& match : MatchesOf(order)) {
        const std::string set = SetName(order, match);
        script += Format("add set %s %s { type %s; flags timeout; }\n", kTable, set, match.type);
        for (const char* hook : {"input", "forward", "output"}) {
            const std::string chain = Format("%s %s_%s", kTable, set, hook);
            script +=
                Format("add chain %s { type filter hook %s priority -10; }\nflush chain %s\n", chain, hook, chain);
            script += Format("add rule %s %s @%s %s%s\n", chain, match.expression, set,
                             Logs(order) ? "log prefix \"quenderlane \" " : "", VerdictName(order.verdict));
        }
        // Adding alone would not renew the time of an element that is already there.
        script +=
            Format("add element %1$s %2$s { %3$s }\ndelete element %1$s %2$s { %3$s }\n", kTable, set, match.element);
        script += Format("add element %s %s { %s }\n", kTable, set, Element(order, match));
    }
    return script;
}

}  // namespace

std::string Summary(const FirewallMessage& order) {
    std::string summary;
    for (const Match& match : MatchesOf(order))
        summary += Format("%s%s %s", summary.empty() ? "" : ", ", SetName(order, match), Element(order, match));
    return summary;
}

void Deliver(const FirewallMessage& order, const Attempt& attempt) {
    if (!IsPlainMailAddress(order.server)) throw FinalError("the firewall is named neither host nor user@host");
    const std::string host = order.server.substr(order.server.find('@') + 1);
    attempt.ownTraffic.NoteAnyPort(host, order.sshPort != 0 ? order.sshPort : kSshPort);

    ProgramCall call{"ssh", {"-o", "BatchMode=yes"}, Script(order)};
    if (order.sshPort != 0) call.arguments.insert(call.arguments.end(), {"-p", std::to_string(order.sshPort)});
    call.arguments.insert(call.arguments.end(), {"--", order.server, "nft", "-f", "-"});
    RunCourier(call, attempt);
}

}  // namespace ql
