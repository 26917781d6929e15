#include "app/quick/QuickRules.h"

#include "core/Ascii.h"
#include "core/Trace.h"
#include "core/strings/Rules.h"
#include "driver/RequestUrl.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr std::string_view kSeparator = " <-> ";
/// In the order of the protocol list.
constexpr std::array<std::pair<std::string_view, ProxyScheme>, 3> kSchemes{
    {{"http", ProxyScheme::Http}, {"ftp", ProxyScheme::Ftp}, {"gopher", ProxyScheme::Gopher}}};

/// Widening a side names the event's own object or, without an event, any station; the rules read both from this.
StationId Widened(StationId station, int index) {
    return index == 0 ? station : kNoStation;
}

}  // namespace

std::vector<SidePair> PairSides::Rows() const {
    std::vector<SidePair> rows;
    for (int client = clientFirst; client <= clientLast; ++client) {
        for (int server = serverFirst; server <= serverLast; ++server) rows.push_back({client, server});
    }
    return rows;
}

std::string PairSides::RowText(SidePair pair) const {
    return client.at(pair.client) + std::string(kSeparator) + server.at(pair.server);
}

bool CarriesMessages(SessionType type) {
    using enum SessionType;
    return type == Pop3 || type == Smtp || type == Imap || type == Nntp || type == NntpPosting || type == NntpIncoming;
}

BlockSubject SubjectOfLeaf(const EventRecord& session) {
    const bool other = session.sessionType == SessionType::Other;
    return {.event = session.eventId,
            .client = session.client,
            .server = session.server,
            .type = session.sessionType,
            .service = other ? ServiceChoice(static_cast<ServiceId>(session.serviceOrActivity))
                             : ServiceChoice(session.sessionType),
            .url = session.url};
}

BlockSubject SubjectOfOpenSession(const SessionViewItem& session) {
    return {.client = session.clientStation,
            .server = session.serverStation,
            .type = session.sessionType,
            .service = session.serviceId,
            .isOpen = true};
}

BlockerForm FormOf(const BlockSubject& subject, const CStationTable& servers) {
    const std::optional<StationInfo> server = servers.GetStation(subject.server);
    if (server && !server->ip.IsZero()) return BlockerForm::Direct;
    return subject.isOpen || subject.type != SessionType::Http ? BlockerForm::ProxyRefused : BlockerForm::Proxy;
}

PairSides BlockerSides(const BlockSubject& subject, const CRulesDB& rules, const CStationTable& clients,
                       const CStationTable& servers) {
    PairSides sides{.client = {clients.GetNameById(subject.client), Text(Str::AnyStation)},
                    .server = {servers.GetNameById(subject.server), Text(Str::AnyStation)}};
    if (subject.event == 0 || subject.event == kNoEvent) return sides;

    const EventPtr event = rules.Events().FindById(subject.event);
    if (!event) {
        TraceWrite("Error: Cannot find event by ID in ExpressDefBlock, ID:%d\r\n", subject.event);
        sides.client[1] = sides.server[1] = "?";
        return sides;
    }
    const auto widen = [](const CNetObject& object, std::string& text, int& first, int& last) {
        // A deleted object cannot be widened to; one that is already the one station has nothing to widen.
        text = object.Name();
        if (object.IsDeleted())
            last = 0;
        else if (object.IsSingleStation())
            first = 1;
    };
    widen(*event->GetClient(), sides.client[1], sides.clientFirst, sides.clientLast);
    widen(*event->GetServer(), sides.server[1], sides.serverFirst, sides.serverLast);
    return sides;
}

std::string ProxyServiceName(const CRulesDB& rules, EventId event) {
    const EventPtr found = rules.Events().FindById(event);
    if (!found) {
        TraceWrite("Error: Cannot find event by ID in ExpressDefProxyBlock, ID:%d\r\n", event);
        return {};
    }
    return found->GetRule()->service->name;
}

std::optional<ProxyScheme> SchemeOfUrl(std::string_view url) {
    const size_t colon = url.find(':');
    const std::string_view scheme = colon != std::string_view::npos && colon > 0 ? url.substr(0, colon) : url;
    for (const auto& [name, value] : kSchemes) {
        if (!scheme.empty() && name.starts_with(ToLower(scheme))) return value;
    }
    return std::nullopt;
}

std::optional<std::string> DefineBlocker(CRulesDB& rules, const BlockSubject& subject, SidePair pair) {
    if (rules.DefineNewBlocker(Widened(subject.client, pair.client), Widened(subject.server, pair.server),
                               subject.event, subject.service)) {
        return std::nullopt;
    }
    return CRulesDB::LastFailure();
}

PairSides ServiceRuleSides(const RuleSide& client, const RuleSide& server) {
    const std::string any = Text(Str::AnyStation);
    return {.client = {client.station ? client.name : any, any},
            .server = {server.station ? server.name : any, any},
            .clientFirst = client.station ? 0 : 1,
            .serverFirst = server.station ? 0 : 1};
}

std::optional<std::string> DefineServiceRule(CRulesDB& rules, ServiceRuleMode mode, ServiceChoice service,
                                             const RuleSide& client, const RuleSide& server, SidePair pair,
                                             bool showContent) {
    const auto choice = [](const RuleSide& side, int index) {
        return side.station && index == 0 ? *side.station : StationChoice(kNoStation);
    };
    const StationChoice clientChoice = choice(client, pair.client), serverChoice = choice(server, pair.server);
    const bool defined = mode == ServiceRuleMode::Log
                             ? rules.DefineNewEvent(serverChoice, clientChoice, service, showContent)
                             : rules.ExcludeService(serverChoice, clientChoice, service);
    return defined ? std::nullopt : std::optional(CRulesDB::LastFailure());
}

std::optional<std::string> DefineProxyBlocker(CRulesDB& rules, const BlockSubject& subject, SidePair pair,
                                              std::optional<ProxyScheme> scheme, std::string_view hostSuffix) {
    const std::string_view suffix = Trim(hostSuffix);
    if (!scheme) return "Choose the protocol to block.";
    if (suffix.empty()) return "Enter the end of the host names to block.";
    if (rules.DefineNewProxyBlocker(subject.event, Widened(subject.client, pair.client),
                                    Widened(subject.server, pair.server), *scheme, suffix)) {
        return std::nullopt;
    }
    return CRulesDB::LastFailure();
}

}  // namespace ql
