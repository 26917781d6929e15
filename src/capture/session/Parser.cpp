#include "capture/session/Parser.h"

#include "core/Notices.h"
#include "core/Settings.h"
#include "platform/KeyedHash.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

/// How often idle sessions are looked for.
constexpr Duration kTimerPeriod = 60s;

/// A batch this large says that frames come fast. A worker that has just drained its queue of one then lets the next
/// batches gather: woken for each, it costs the analyzer a wake-up and itself a sleep for every page of frames, which
/// with several workers cost more than they gained.
constexpr size_t kBusyBatch = 8;

/// The setting counts upwards, as thread priorities do (2 is the highest of the usual ones); a nice value downwards.
int NiceOfPriority(int priority) {
    constexpr int kHighestNice = -20;
    constexpr int kLowestNice = 19;
    return std::clamp(-priority, kHighestNice, kLowestNice);
}

}  // namespace

CParser::CParser(ParserContext& context, ParserId id, std::string name, IpProtocol protocol,
                 const SessionTable::FlowFactory& createFlow, size_t workers)
    : m_context(context), m_id(id), m_name(std::move(name)), m_protocol(protocol) {
    workers = std::max<size_t>(workers, 1);
    for (size_t i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<Worker>(context, createFlow, m_openSessions, workers));
}

CParser::~CParser() {
    Stop();
}

void CParser::ReadConfig() {
    const std::string section = "ANConfig\\" + m_name;
    const CRegProfile& settings = m_context.settings;
    m_packetQueMaxSize = static_cast<uint32_t>(settings.GetInt(section, "PacketQueMaxSize", 0));
    m_threadPriority = settings.GetInt(section, "ThreadPriority", 0);
    const auto most = static_cast<uint32_t>(settings.GetInt(section, "MaxTracedSessions", -1));
    for (const auto& worker : m_workers) worker->sessions.SetMaxTracedSessions(most);
}

bool CParser::Start() {
    if (m_state != ParserState::Stopped) return false;
    ReadConfig();
    ReloadRules();
    for (const auto& worker : m_workers) {
        worker->cpu.Restart();
        worker->thread =
            StartThread(m_name, [this, &worker = *worker](const std::stop_token& stop) { ThreadProc(worker, stop); });
    }
    m_state = ParserState::Running;
    return true;
}

bool CParser::Pause() {
    if (m_state != ParserState::Running) return false;
    m_state = ParserState::Paused;
    return PostToAll(CloseAll{});
}

bool CParser::Resume() {
    if (m_state != ParserState::Paused) return false;
    m_state = ParserState::Running;
    return true;
}

bool CParser::SignalStop() {
    if (m_state == ParserState::Stopped) return false;
    for (const auto& worker : m_workers) worker->thread.RequestStop();
    return true;
}

bool CParser::Stop() {
    if (m_state.exchange(ParserState::Stopped) == ParserState::Stopped) return false;
    // The workers close their sessions side by side.
    for (const auto& worker : m_workers) worker->thread.RequestStop();
    for (const auto& worker : m_workers) {
        worker->thread.Stop();
        worker->queue.RemoveAll();
        worker->queuedPackets = 0;
        worker->rules.FreeRules();
        worker->figures.Set({});
    }
    return true;
}

bool CParser::ReloadRules() {
    for (const auto& worker : m_workers) worker->rules.LoadRules(m_context.events, m_id);
    return true;
}

size_t CParser::QueuedPackets() const {
    size_t count = 0;
    for (const auto& worker : m_workers) count += worker->queuedPackets;
    return count;
}

size_t CParser::PostPackets(PacketBatch batch) {
    const size_t offered = batch.packets.size();
    if (m_state == ParserState::Stopped) return offered;
    if (const size_t limit = m_packetQueMaxSize; limit != 0) {
        batch.packets.resize(std::min(offered, limit - std::min(limit, QueuedPackets())));
    }
    const size_t taken = batch.packets.size();
    if (m_workers.size() == 1) {
        Take(*m_workers.front(), std::move(batch));
    } else {
        Spread(std::move(batch));
    }
    return offered - taken;
}

// Both directions of a connection have the same client and server. The hash is not the flow table's, so that each
// worker's table still spreads its connections over all of its buckets.
size_t CParser::WorkerOf(const CPacket& packet) const {
    const uint64_t client = Endpoint{packet.client.ip, packet.client.port}.Number();
    const uint64_t server = Endpoint{packet.server.ip, packet.server.port}.Number();
    return KeyedHash(server, client) % m_workers.size();
}

void CParser::Take(Worker& worker, PacketBatch batch) {
    if (batch.packets.empty()) return;
    worker.queuedPackets += batch.packets.size();
    worker.queue.InsertTail(std::move(batch));
}

// Each part carries its share of the batch's backlog, so that the whole is given back once all parts are parsed.
void CParser::Spread(PacketBatch batch) {
    if (batch.packets.empty()) return;
    std::vector<PacketBatch> parts(m_workers.size());
    // Room for all in each, so that no part grows packet by packet.
    for (PacketBatch& part : parts) part.packets.reserve(batch.packets.size());
    for (PacketPtr& packet : batch.packets) parts[WorkerOf(*packet)].packets.push_back(std::move(packet));
    size_t bytes = batch.ticket.get_deleter().bytes;
    size_t packets = batch.packets.size();
    OverloadValve* valve = batch.ticket.release();
    for (size_t i = 0; i < parts.size(); ++i) {
        PacketBatch& part = parts[i];
        if (valve && !part.packets.empty()) {
            const size_t share = bytes * part.packets.size() / packets;
            part.ticket = BacklogTicket(valve, {packets == part.packets.size() ? bytes : share});
            bytes -= part.ticket.get_deleter().bytes;
            packets -= part.packets.size();
        }
        Take(*m_workers[i], std::move(part));
    }
}

bool CParser::PostCommand(SessionCommand command, SessionId id) {
    return PostToAll(Command{command, id, std::make_shared<std::atomic<size_t>>(m_workers.size())});
}

template <class Item>
bool CParser::PostToAll(const Item& item) {
    if (m_state == ParserState::Stopped) return false;
    for (const auto& worker : m_workers) worker->queue.InsertTail(item);
    return true;
}

bool CParser::RepostListedSessions() {
    return PostToAll(Repost{});
}

void CParser::ThreadProc(Worker& worker, const std::stop_token& stop) {
    if (&worker == m_workers.front().get()) TraceWrite("%s thread started. ID = %x\r\n", m_name, CurrentThreadId());
    if (m_threadPriority != 0) SetThreadNice(NiceOfPriority(m_threadPriority));

    Duration timerDue = Clock::Monotonic() + kTimerPeriod;
    while (!stop.stop_requested()) {
        if (std::optional<Work> work = worker.queue.RemoveHead()) {
            auto* batch = std::get_if<PacketBatch>(&*work);
            const bool busy = batch && batch->packets.size() >= kBusyBatch;
            std::visit([&](const auto& item) { Serve(worker, item); }, *work);
            // Gives back its frames and its share of the backlog before any pause.
            if (batch) ReleasePackets(batch->packets);
            work.reset();
            if (busy && worker.queue.Count() == 0) LetWorkGather();
        } else {
            worker.queue.Wait(timerDue - Clock::Monotonic(), stop);
        }
        if (Clock::Monotonic() >= timerDue) {
            worker.sessions.CloseExpiredSessions();
            timerDue = Clock::Monotonic() + kTimerPeriod;
        }
        PublishFigures(worker);
    }
    worker.sessions.CloseAllSessions();
}

void CParser::Serve(Worker& worker, const PacketBatch& batch) {
    // Another core wrote them.
    for (const PacketPtr& packet : batch.packets)
        Prefetch({reinterpret_cast<const uint8_t*>(packet.get()), sizeof(CPacket)});
    for (const PacketPtr& packet : batch.packets) Prefetch(packet->payload);
    const Duration now = Clock::Monotonic();
    for (const PacketPtr& packet : batch.packets) {
        if (packet->protocol == m_protocol) {
            worker.sessions.OnNewPacket(*packet, now);
        } else {
            ReportWrongProtocol(*packet);
        }
    }
    worker.queuedPackets -= batch.packets.size();
}

void CParser::Serve(Worker& worker, const Command& command) {
    if (worker.sessions.OnCommand(command.command, command.session) || --*command.unanswered > 0) return;
    m_context.notices.Post(
        notice::SessionCommandFailed{.sessionId = command.session, .command = command.command, .noSuchSession = true});
}

void CParser::Serve(Worker& worker, CloseAll) {
    // Packets that were on their way when the pause came go first.
    if (m_state == ParserState::Paused && worker.queuedPackets > 0) {
        worker.queue.InsertTail(CloseAll{});
    } else {
        worker.sessions.CloseAllSessions();
    }
}

void CParser::ReportWrongProtocol(const CPacket& packet) {
    if (!m_wrongProtocol.Allow()) return;
    TraceWrite("Error: non-valid protocol type %d in %s::OnNewPacket; CIP:%08X,SIP:%08X,CPORT:%d,SPORT:%d.\r\n",
               static_cast<int>(packet.protocol), m_protocol == IpProtocol::Tcp ? "TcpParser" : "UdpParser",
               packet.client.ip.HostOrder(), packet.server.ip.HostOrder(), packet.client.port, packet.server.port);
}

void CParser::PublishFigures(Worker& worker) {
    worker.cpu.Publish();
    worker.figures.Set({Saturate32(worker.sessions.Memory().Used()), Saturate32(worker.sessions.Count())});
}

ParserStats CParser::GetStats() {
    uint64_t heapBytes = 0;
    uint64_t sessions = 0;
    uint64_t userTime = 0;
    uint64_t kernelTime = 0;
    for (const auto& worker : m_workers) {
        const Figures figures = worker->figures.Get();
        const CpuMeter::Load load = worker->cpu.Measure();
        heapBytes += figures.heapBytes;
        sessions += figures.sessions;
        userTime += load.user;
        kernelTime += load.kernel;
    }
    return {.queuedPackets = Saturate32(QueuedPackets()),
            .heapBytes = Saturate32(heapBytes),
            .sessions = Saturate32(sessions),
            .userTime = Saturate32(userTime),
            .kernelTime = Saturate32(kernelTime)};
}

}  // namespace ql
