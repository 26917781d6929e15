#include "capture/session/SessionTable.h"

#include "actions/ActionPacket.h"
#include "capture/session/NSession.h"
#include "core/Format.h"
#include "core/Notices.h"
#include "core/Options.h"

namespace ql {

SessionTable::SessionTable(ParserContext& context, ParserRules& rules, FlowFactory createFlow,
                           std::atomic<size_t>& openInParser, size_t tablesInParser)
    : m_context(context),
      m_rules(rules),
      m_createFlow(std::move(createFlow)),
      m_openInParser(openInParser),
      m_memory(context.memoryInUse, context.memoryLimit, static_cast<int64_t>(tablesInParser)) {}

void SessionTable::OnNewPacket(const CPacket& packet, Duration now) {
    Flow* flow = FindFlow(packet, now);
    if (!flow && m_flows.IsOfClosedEarly(packet, now)) return;
    if (!flow) flow = OpenFlow(packet, now);
    if (!flow) return;
    m_gaps.CountRealBytes(packet.payload.size());
    flow->OnPacket(packet);
    FinishIfEnding(*flow);
    KeepWithinBudget();
}

Flow* SessionTable::FindFlow(const CPacket& packet, Duration now) {
    Flow* flow = m_flows.Touch(packet, now);
    if (!flow || !flow->IsSupersededBy(packet)) return flow;
    Close(*flow);
    return nullptr;
}

Flow* SessionTable::OpenFlow(const CPacket& packet, Duration now) {
    // The parser's other tables may open flows at the same moment, so the place is taken before the flow is made.
    if (m_openInParser++ >= m_maxTracedSessions) {
        --m_openInParser;
        return nullptr;
    }
    std::unique_ptr<Flow> flow = m_createFlow(*this, packet);
    if (!flow) {
        --m_openInParser;
        return nullptr;
    }
    return &m_flows.Add(std::move(flow), packet, now);
}

void SessionTable::FinishIfEnding(Flow& flow) {
    if (!flow.IsEnding()) return;
    flow.Finish();
    if (!flow.Lingers()) Remove(flow);
}

void SessionTable::Close(Flow& flow) {
    flow.Finish();
    Remove(flow);
}

void SessionTable::Remove(const Flow& flow) {
    m_flows.Remove(flow);
    --m_openInParser;
}

void SessionTable::KeepWithinBudget() {
    size_t closed = 0;
    for (; m_memory.IsExceeded() && Count() > 0; ++closed) {
        if (m_evictions.Allow()) TraceWrite("Sessions hold too much memory: closing the oldest of %d.\r\n", Count());
        Flow& oldest = *m_flows.Oldest();
        oldest.Finish();
        m_flows.RemoveClosedEarly(oldest, Clock::Monotonic());
        --m_openInParser;
    }
    if (closed > 0) ReportClosedForMemory(closed);
}

// What a session says after it was closed is lost, so nobody may think that all was logged. Of all parsers, one tells
// at a time, at most once an alert interval.
void SessionTable::ReportClosedForMemory(size_t closed) {
    const uint64_t total = m_context.closedForMemory += closed;
    const Duration now = Clock::Monotonic();
    Duration told = m_context.closedForMemoryTold;
    const Duration interval = std::chrono::seconds(m_context.options.specialAlertIntervalSeconds);
    if (told != Duration::min() && now - told < interval) return;
    if (!m_context.closedForMemoryTold.compare_exchange_strong(told, now)) return;

    const std::string summary =
        "Sessions were closed before their end: all open sessions together held more memory "
        "than they may.";
    const std::string detail = Format("%u sessions closed so far; each log ends where its session was closed.", total);
    TraceWrite("Warning: %s\t%s\r\n", summary, detail);
    m_context.notices.Post(
        notice::MessageBox{.severity = notice::MessageBox::Severity::Warning, .text = summary, .detail = detail});
    if (ActionPtr action = m_context.overloadAction ? m_context.overloadAction() : nullptr) {
        ActionPacket alert = ActionPacket::ForSystemAlert(SystemAlert::NetworkOverload, std::move(action));
        alert.suffix = "\n" + summary + "\n" + detail;
        m_context.actions.AddAction(std::move(alert));
    }
}

void SessionTable::CloseExpiredSessions() {
    const Duration now = Clock::Monotonic();
    for (Flow* flow : m_flows.TimedOut(now)) Close(*flow);
    m_flows.ForgetSilentClosedEarly(now);
}

void SessionTable::CloseAllSessions() {
    while (Flow* flow = m_flows.Oldest()) Close(*flow);
}

void SessionTable::AddSession(CNSession& session) {
    m_listed.emplace(session.GetId(), &session);
}

void SessionTable::RepostListedSessions() {
    for (const auto& [id, session] : m_listed) session->PostNewSession();
}

bool SessionTable::OnCommand(SessionCommand command, SessionId id) {
    const auto found = m_listed.find(id);
    if (found == m_listed.end()) return false;
    CNSession& session = *found->second;
    session.OnCommand(command);
    FinishIfEnding(session.GetFlow());
    return true;
}

}  // namespace ql
