#include "capture/decode/AttackDetector.h"

#include <algorithm>
#include <array>

#include "core/Options.h"
#include "platform/ByteReader.h"
#include "store/ViolationSink.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

// Services that answer any datagram, so that two of them can be set to answer each other for ever.
bool IsLoopPort(uint16_t port) {
    constexpr std::array<uint16_t, 9> kLoopPorts{7, 11, 13, 17, 19, 37, 43, 513, 550};
    return std::ranges::binary_search(kLoopPorts, port);
}

bool IsAddressedToItself(const CPacket& packet) {
    return packet.client.port == packet.server.port && packet.client.ip == packet.server.ip;
}

bool HasUrgentData(const DecodedFrame& frame) {
    constexpr size_t kUrgentPointerOffset = 18;
    if (!frame.packet.tcp.Has(TcpFlag::kUrg)) return false;
    ByteReader in(frame.ip.payload);
    in.Skip(kUrgentPointerOffset);
    return in.U16BE() != 0;
}

SecViolRecord AgainstServer(ViolationKind kind, const CPacket& packet) {
    SecViolRecord violation;
    violation.kind = kind;
    violation.targetIp = packet.server.ip;
    violation.targetPort = packet.server.port;
    violation.targetStation = packet.server.station;
    return violation;
}

SecViolRecord ByClientAgainstServer(ViolationKind kind, const CPacket& packet) {
    SecViolRecord violation = AgainstServer(kind, packet);
    violation.sourceIp = packet.client.ip;
    violation.sourceStation = packet.client.station;
    return violation;
}

StationId FindOrAdd(CStationTable& table, const PacketSide& side) {
    return table.AddStation({.ip = side.ip, .mac = side.mac, .mayBeForged = true});
}

}  // namespace

void AttackDetector::CheckPorts(const DecodedFrame& frame) const {
    if (frame.packet.protocol == IpProtocol::Udp) CheckUdp(frame.packet);
    if (frame.packet.protocol == IpProtocol::Tcp) CheckTcp(frame);
}

void AttackDetector::CheckSmurf(const DecodedFrame& frame) const {
    constexpr uint8_t kEchoRequest = 8;
    if (frame.packet.server.ip != kBroadcastIp || ByteReader(frame.ip.payload).U8() != kEchoRequest) return;
    if (!m_context.options.IsDetectionOn(ViolationKind::Smurf)) return;

    SecViolRecord violation;
    violation.kind = ViolationKind::Smurf;
    violation.targetIp = frame.packet.client.ip;
    violation.targetStation = FindOrAdd(m_context.clients, frame.packet.client);
    Report(violation);
}

void AttackDetector::ReportFragmentOverlap(const CPacket& packet) const {
    if (!m_context.options.IsDetectionOn(ViolationKind::Teardrop)) return;
    SecViolRecord violation = ByClientAgainstServer(ViolationKind::Teardrop, packet);
    violation.targetStation = FindOrAdd(m_context.servers, packet.server);
    violation.sourceStation = FindOrAdd(m_context.clients, packet.client);
    Report(violation);
}

void AttackDetector::CheckUdp(const CPacket& packet) const {
    if (IsLoopPort(packet.client.port) && IsLoopPort(packet.server.port)) {
        SecViolRecord violation = ByClientAgainstServer(ViolationKind::UdpFlooding, packet);
        violation.sourcePort = packet.client.port;
        Report(violation);
    }
    if (IsAddressedToItself(packet)) Report(AgainstServer(ViolationKind::Land, packet));
}

void AttackDetector::CheckTcp(const DecodedFrame& frame) const {
    const CPacket& packet = frame.packet;
    const bool land = packet.tcp.Has(TcpFlag::kSyn) && IsAddressedToItself(packet);
    const bool nuke = IsNetBiosPort(packet.server.port) && HasUrgentData(frame);
    if (!(land || nuke) || !CountsAsInternal(m_context.network.Classify(packet.server.ip))) return;

    if (land) Report(AgainstServer(ViolationKind::Land, packet));
    if (nuke) Report(ByClientAgainstServer(ViolationKind::WinNuke, packet));
}

void AttackDetector::Report(SecViolRecord violation) const {
    if (!m_context.options.IsDetectionOn(violation.kind)) return;
    violation.lastTime = static_cast<uint32_t>(Clock::Now());
    m_context.violations.OnNewViolation(violation);
}

}  // namespace ql
