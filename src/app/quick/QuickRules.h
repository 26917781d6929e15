// The rules that the operator makes of one selected session or statistics row: what the row stands for, which sides
// may be widened, and the definitions themselves. The dialogs only show the choices and call these.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/Records.h"
#include "rules/RulesDB.h"

namespace ql {

class CStationTable;
class CTextTable;

/// One row of a pair list. Index 0 is the row's own station, 1 the widened choice.
struct SidePair {
    int client = 0;
    int server = 0;

    /// Bit 0: the client is widened; bit 1: the server is.
    int Code() const { return client | server << 1; }
    bool operator==(const SidePair&) const = default;
};

/// The two texts of each side, and the choices that each side offers.
struct PairSides {
    std::array<std::string, 2> client;
    std::array<std::string, 2> server;
    int clientFirst = 0;
    int serverFirst = 0;
    int clientLast = 1;
    int serverLast = 1;

    /// From each side's first choice to its last, the client outer.
    std::vector<SidePair> Rows() const;
    /// "client <-> server".
    std::string RowText(SidePair pair) const;
};

/// The session that a blocker is made of.
struct BlockSubject {
    EventId event = 0;  ///< 0 when the session matched no event
    StationId client = 0;
    StationId server = 0;  ///< of a page fetched through a proxy: the site as it was named
    SessionType type = SessionType::Other;
    ServiceChoice service = SessionType::Other;  ///< the session's own
    TextId url = 0;                              ///< the text of the URL, 0 for none
    bool isOpen = false;                         ///< from the active sessions
};

/// Mail and news: their leaves are messages, apart from the log of the whole session.
bool CarriesMessages(SessionType type);

BlockSubject SubjectOfLeaf(const EventRecord& session);
BlockSubject SubjectOfOpenSession(const SessionViewItem& session);

enum class BlockerForm {
    Direct,
    Proxy,
    /// A site reached through a proxy, but no page of the logged sessions: only a URL blocker can stop it.
    ProxyRefused,
};
/// By whether the server station has an address of its own.
BlockerForm FormOf(const BlockSubject& subject, const CStationTable& servers);

/// The sides of a blocker: widened to the event's own network objects, or to any station without an event. A deleted
/// object is not offered, and an object that already is the one station is the only choice.
PairSides BlockerSides(const BlockSubject& subject, const CRulesDB& rules, const CStationTable& clients,
                       const CStationTable& servers);
/// The service that a proxy blocker inherits from its event's rule; empty without one.
std::string ProxyServiceName(const CRulesDB& rules, EventId event);

/// The scheme of the URL text, as the protocol list offers it.
std::optional<ProxyScheme> SchemeOfUrl(std::string_view url);

/// One side of a statistics row: a station, or any station.
struct RuleSide {
    std::optional<StationChoice> station;
    std::string name;
};
enum class ServiceRuleMode { Exclude = 0, Log = 1 };
/// A side that is any station already offers only that.
PairSides ServiceRuleSides(const RuleSide& client, const RuleSide& server);

/// Each returns the trace line of the failure, or nothing when the rule is in force.
std::optional<std::string> DefineBlocker(CRulesDB& rules, const BlockSubject& subject, SidePair pair);
std::optional<std::string> DefineServiceRule(CRulesDB& rules, ServiceRuleMode mode, ServiceChoice service,
                                             const RuleSide& client, const RuleSide& server, SidePair pair,
                                             bool showContent);
/// The suffix is trimmed; an empty one, which would match every host, is refused.
std::optional<std::string> DefineProxyBlocker(CRulesDB& rules, const BlockSubject& subject, SidePair pair,
                                              std::optional<ProxyScheme> scheme, std::string_view hostSuffix);

}  // namespace ql
