// The sessions of one parser's worker: gives each packet to its flow, opens and ends flows, and keeps their memory in
// bounds. It has no thread and no lock of its own.
#pragma once

#include "capture/session/FlowTable.h"
#include "capture/session/GapFiller.h"
#include "capture/session/ParserContext.h"
#include "capture/session/check/ParserRules.h"
#include "core/Records.h"
#include "platform/Clock.h"

#include <atomic>
#include <functional>
#include <limits>
#include <unordered_map>

namespace ql {

class CNSession;

class SessionTable {
public:
    /// Null when a flow cannot begin with this packet.
    using FlowFactory = std::function<std::unique_ptr<Flow>(SessionTable&, const CPacket&)>;

    /// `openInParser` counts the flows of all the parser's tables, `tablesInParser` of them.
    SessionTable(ParserContext& context, ParserRules& rules, FlowFactory createFlow, std::atomic<size_t>& openInParser,
                 size_t tablesInParser = 1);

    /// For all the parser's tables together.
    void SetMaxTracedSessions(size_t count) { m_maxTracedSessions = count; }
    size_t Count() const { return m_flows.Count(); }

    void OnNewPacket(const CPacket& packet) { OnNewPacket(packet, Clock::Monotonic()); }
    /// `now` read once for a batch of packets that arrived together.
    void OnNewPacket(const CPacket& packet, Duration now);
    /// False when no session of this table is listed under the id.
    bool OnCommand(SessionCommand command, SessionId id);
    void CloseExpiredSessions();
    void CloseAllSessions();
    void RepostListedSessions();

    // For flows and sessions.

    ParserContext& Context() const { return m_context; }
    const RuleList& Rules() { return m_rules.Current(); }
    MemoryBudget& Memory() { return m_memory; }
    GapFiller& Gaps() { return m_gaps; }
    /// A session that the active sessions window lists, and so may send commands to.
    void AddSession(CNSession& session);
    void RemoveSession(SessionId id) { m_listed.erase(id); }

private:
    Flow* FindFlow(const CPacket& packet, Duration now);
    Flow* OpenFlow(const CPacket& packet, Duration now);
    void FinishIfEnding(Flow& flow);
    void Close(Flow& flow);
    void Remove(const Flow& flow);
    void KeepWithinBudget();
    void ReportClosedForMemory(size_t closed);

    ParserContext& m_context;
    ParserRules& m_rules;
    const FlowFactory m_createFlow;
    std::atomic<size_t>& m_openInParser;
    size_t m_maxTracedSessions = std::numeric_limits<size_t>::max();
    MemoryBudget m_memory;
    GapFiller m_gaps;
    TraceThrottle m_evictions;
    std::unordered_map<SessionId, CNSession*> m_listed;
    FlowTable m_flows;  ///< last: its sessions use the other members until they are gone
};

}  // namespace ql
