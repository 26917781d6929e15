#include "capture/session/Parser.h"

#include "core/Settings.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

/// How often idle sessions are looked for.
constexpr Duration kTimerPeriod = 60s;

}  // namespace

CParser::CParser(ParserContext& context, ParserId id, std::string name, IpProtocol protocol,
                 SessionTable::FlowFactory createFlow)
    : m_context(context),
      m_id(id),
      m_name(std::move(name)),
      m_protocol(protocol),
      m_sessions(context, m_rules, std::move(createFlow)) {}

CParser::~CParser() {
    Stop();
}

void CParser::ReadConfig() {
    const std::string section = "ANConfig\\" + m_name;
    const CRegProfile& settings = m_context.settings;
    m_packetQueMaxSize = static_cast<uint32_t>(settings.GetInt(section, "PacketQueMaxSize", 0));
    m_threadPriority = settings.GetInt(section, "ThreadPriority", 0);
    m_sessions.SetMaxTracedSessions(static_cast<uint32_t>(settings.GetInt(section, "MaxTracedSessions", -1)));
}

bool CParser::Start() {
    if (m_state != ParserState::Stopped) return false;
    ReadConfig();
    ReloadRules();
    m_cpu.Restart();
    m_thread = StartThread(m_name, [this](const std::stop_token& stop) { ThreadProc(stop); });
    m_state = ParserState::Running;
    return true;
}

bool CParser::Pause() {
    if (m_state != ParserState::Running) return false;
    m_state = ParserState::Paused;
    return Post(CloseAll{});
}

bool CParser::Resume() {
    if (m_state != ParserState::Paused) return false;
    m_state = ParserState::Running;
    return true;
}

bool CParser::SignalStop() {
    if (m_state == ParserState::Stopped) return false;
    m_thread.RequestStop();
    return true;
}

bool CParser::Stop() {
    if (m_state.exchange(ParserState::Stopped) == ParserState::Stopped) return false;
    m_thread.Stop();
    m_queue.RemoveAll();
    m_queuedPackets = 0;
    m_rules.FreeRules();
    m_figures.Set({});
    return true;
}

bool CParser::ReloadRules() {
    m_rules.LoadRules(m_context.events, m_id);
    return true;
}

size_t CParser::PostPackets(PacketBatch batch) {
    const size_t offered = batch.packets.size();
    if (m_state == ParserState::Stopped) return offered;
    if (const size_t limit = m_packetQueMaxSize; limit != 0) {
        batch.packets.resize(std::min(offered, limit - std::min(limit, m_queuedPackets.load())));
    }
    const size_t taken = batch.packets.size();
    m_queuedPackets += taken;
    if (taken > 0) m_queue.InsertTail(std::move(batch));
    return offered - taken;
}

bool CParser::Post(Work work) {
    if (m_state == ParserState::Stopped) return false;
    m_queue.InsertTail(std::move(work));
    return true;
}

void CParser::ThreadProc(const std::stop_token& stop) {
    TraceWrite("%s thread started. ID = %x\r\n", m_name, CurrentThreadId());
    if (m_threadPriority != 0) SetThreadNice(m_threadPriority);

    Duration timerDue = Clock::Monotonic() + kTimerPeriod;
    while (!stop.stop_requested()) {
        if (std::optional<Work> work = m_queue.RemoveHead()) {
            std::visit([this](const auto& item) { Serve(item); }, *work);
        } else {
            m_queue.Wait(timerDue - Clock::Monotonic(), stop);
        }
        if (Clock::Monotonic() >= timerDue) {
            m_sessions.CloseExpiredSessions();
            timerDue = Clock::Monotonic() + kTimerPeriod;
        }
        PublishFigures();
    }
    m_sessions.CloseAllSessions();
}

void CParser::Serve(const PacketBatch& batch) {
    // Another core wrote them.
    for (const PacketPtr& packet : batch.packets)
        Prefetch({reinterpret_cast<const uint8_t*>(packet.get()), sizeof(CPacket)});
    for (const PacketPtr& packet : batch.packets) Prefetch(packet->payload);
    for (const PacketPtr& packet : batch.packets) {
        if (packet->protocol == m_protocol) {
            m_sessions.OnNewPacket(*packet);
        } else {
            ReportWrongProtocol(*packet);
        }
    }
    m_queuedPackets -= batch.packets.size();
}

void CParser::Serve(CloseAll) {
    // Packets that were on their way when the pause came go first.
    if (m_state == ParserState::Paused && m_queuedPackets > 0) {
        m_queue.InsertTail(CloseAll{});
    } else {
        m_sessions.CloseAllSessions();
    }
}

void CParser::ReportWrongProtocol(const CPacket& packet) {
    if (!m_wrongProtocol.Allow()) return;
    TraceWrite("Error: non-valid protocol type %d in %s::OnNewPacket; CIP:%08X,SIP:%08X,CPORT:%d,SPORT:%d.\r\n",
               static_cast<int>(packet.protocol), m_protocol == IpProtocol::Tcp ? "TcpParser" : "UdpParser",
               packet.client.ip.HostOrder(), packet.server.ip.HostOrder(), packet.client.port, packet.server.port);
}

void CParser::PublishFigures() {
    m_cpu.Publish();
    m_figures.Set({Saturate32(m_sessions.Memory().Used()), Saturate32(m_sessions.Count())});
}

ParserStats CParser::GetStats() {
    const Figures figures = m_figures.Get();
    const CpuMeter::Load load = m_cpu.Measure();
    return {.queuedPackets = Saturate32(m_queuedPackets),
            .heapBytes = figures.heapBytes,
            .sessions = figures.sessions,
            .userTime = load.user,
            .kernelTime = load.kernel};
}

}  // namespace ql
