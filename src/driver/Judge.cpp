#include "driver/Judge.h"

#include <algorithm>
#include <array>

#include "driver/BlockFrames.h"

namespace ql {
namespace {

using Way = Verdict::Way;

constexpr Duration kFragmentLifetime = 30s;

const Policy kWithoutService;

constexpr uint16_t kDoomPort = 666;
constexpr std::array<uint16_t, 3> kQuakePorts = {26000, 27500, 27910};

NetGame GameAt(uint16_t port, NetGameMask blocked) {
    if (blocked.doom && port == kDoomPort) return NetGame::Doom;
    if (blocked.quake && std::ranges::find(kQuakePorts, port) != kQuakePorts.end()) return NetGame::Quake;
    return NetGame::None;
}

TcpPeer SenderOf(const Frame& frame) {
    return {frame.link.source, frame.source, frame.tcp->NextSequence()};
}
TcpPeer ReceiverOf(const Frame& frame) {
    return {frame.link.dest, frame.dest, frame.tcp->acknowledgement};
}

bool IsOnOpenConnection(const TcpHeader& segment) {
    return (segment.flags & (TcpFlag::kAck | TcpFlag::kSyn | TcpFlag::kRst)) == TcpFlag::kAck;
}

uint64_t DatagramHash(const IpHeader& ip) {
    return KeyedHash(uint64_t{ip.source.HostOrder()} << 32 | ip.dest.HostOrder(),
                     uint64_t{ip.identification} << 8 | static_cast<uint8_t>(ip.protocol));
}

}  // namespace

Verdict Judge::Decide(const Frame& frame, Injector& injector, Duration now) {
    if (frame.ip.protocol == IpProtocol::Icmp) return {Way::Unmonitored};
    if (!frame.ip.IsFragment()) return DecideByPorts({frame, injector, now});

    const uint64_t datagram = DatagramHash(frame.ip);
    FirstFragment& first = m_firstFragments[datagram % kFragmentSlots];
    if (frame.HasPorts()) first = {datagram, now, DecideByPorts({frame, injector, now})};
    return first.datagram == datagram && now - first.seen < kFragmentLifetime ? first.verdict : Verdict{Way::Parse};
}

Verdict Judge::DecideByPorts(Case current) {
    const Frame& frame = current.frame;
    const auto service = m_tables.policies.FindService(frame.ip.protocol, frame.source.port, frame.dest.port);
    if (service) current.fromClient = service->fromClient;
    const Policy& policy = service ? PolicyOf(current, service->id) : kWithoutService;

    if (policy.excluded) return {Way::Excluded};
    if (frame.tcp && !m_tables.dynBlockers.IsEmpty() && ResetIfBlocked(current)) return {Way::Blocked};
    // Most frames meet neither a blocked game nor a blocker, and are spared the calls that would find that.
    if (!m_tables.games.IsEmpty()) {
        if (const auto verdict = BlockNetGame(current, service.has_value())) return *verdict;
    }
    if (!policy.blockers.empty()) {
        if (const auto verdict = BlockByPolicy(current, policy)) return *verdict;
    }
    return {policy.parse ? Way::Parse : Way::Unmonitored};
}

const Policy& Judge::PolicyOf(const Case& current, int32_t serviceId) {
    const StationAddress sender{current.frame.ip.source, current.frame.link.source};
    const StationAddress receiver{current.frame.ip.dest, current.frame.link.dest};
    return current.fromClient ? m_tables.policies.PolicyFor(sender, receiver, serviceId)
                              : m_tables.policies.PolicyFor(receiver, sender, serviceId);
}

bool Judge::ResetIfBlocked(const Case& current) {
    const Frame& frame = current.frame;
    const TcpHeader& segment = *frame.tcp;
    const FlowKey key(frame.source, frame.dest);
    const Endpoint* client = m_tables.dynBlockers.Find(key, current.now);
    if (client == nullptr) return false;
    if (segment.Has(TcpFlag::kRst)) return true;
    if (segment.Has(TcpFlag::kSyn) && !segment.Has(TcpFlag::kAck)) {
        m_tables.dynBlockers.Erase(key);
        return false;
    }

    // The client's bare ACK may be the one for our text, which a reset would take from it unread.
    const bool isClientsAck = frame.source == *client && segment.NextSequence() == segment.sequence;
    if (segment.Has(TcpFlag::kAck) && !isClientsAck) {
        current.injector.Send(BuildTcpReset(ReceiverOf(frame), SenderOf(frame)));
    }
    current.injector.Send(BuildTcpReset(SenderOf(frame), ReceiverOf(frame)));
    return true;
}

std::optional<Verdict> Judge::BlockNetGame(Case current, bool hasService) {
    const Frame& frame = current.frame;

    // The client of another service may happen to use a game's port; that makes no game.
    if (!hasService) current.fromClient = GameAt(frame.dest.port, m_tables.games) != NetGame::None;
    const NetGame game = GameAt(current.fromClient ? frame.dest.port : frame.source.port, m_tables.games);
    if (game == NetGame::None) return std::nullopt;

    const Verdict report{.way = Way::Blocked, .netGameHit = game};
    if (frame.udp) return BlockUdp(current, report);
    if (!IsOnOpenConnection(*frame.tcp)) return std::nullopt;
    BlockTcp(current, {});
    return report;
}

std::optional<Verdict> Judge::BlockByPolicy(const Case& current, const Policy& policy) {
    if (current.frame.tcp) {
        const Blocker* hit = m_inspector.Inspect(current.frame, current.fromClient, policy, current.now);
        if (hit == nullptr) return std::nullopt;
        BlockTcp(current, hit->text);
        return Verdict{.way = Way::Parse, .match = hit->eventId};
    }

    const auto hit = std::ranges::find(policy.blockers, BlockerKind::Connection, &Blocker::kind);
    if (hit == policy.blockers.end() || (*hit)->passThrough) return std::nullopt;
    return BlockUdp(current, {.way = Way::Blocked, .match = (*hit)->eventId});
}

void Judge::BlockTcp(const Case& current, std::string_view text) {
    const TcpPeer client = current.fromClient ? SenderOf(current.frame) : ReceiverOf(current.frame);
    const TcpPeer server = current.fromClient ? ReceiverOf(current.frame) : SenderOf(current.frame);
    for (const ByteBuffer& frame : BuildTcpBlock(client, server, text)) current.injector.Send(frame);
    m_tables.dynBlockers.FindOrAdd({client.endpoint, server.endpoint}, current.now) = client.endpoint;
}

Verdict Judge::BlockUdp(const Case& current, Verdict report) {
    const Frame& frame = current.frame;
    if (!current.fromClient) return {Way::Blocked};

    // No station may answer a broadcast or a multicast with an error.
    const bool isForOneStation = (frame.link.dest.bytes[0] & 1) == 0;
    if (isForOneStation) current.injector.Send(BuildPortUnreachable(frame.link, frame.ip));
    const bool wasReported = std::exchange(m_reportedUdpFlows.FindOrAdd({frame.source, frame.dest}, current.now), true);
    return wasReported ? Verdict{Way::Blocked} : report;
}

}  // namespace ql
