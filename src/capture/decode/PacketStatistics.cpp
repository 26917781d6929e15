#include "capture/decode/PacketStatistics.h"

#include "capture/Grabber.h"
#include "capture/names/StationUsers.h"
#include "core/Options.h"
#include "platform/ByteReader.h"
#include "rules/RulesDB.h"
#include "store/activity/StatTree.h"
#include "store/tables/OtherServicesTable.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

StationSample SampleOf(const PacketSide& side, SessionType category, size_t bytes) {
    return {.ip = side.ip,
            .mac = side.mac,
            .category = category,
            .amount = static_cast<double>(bytes),
            .mayBeForged = true};
}

// NetBIOS traffic is relayed under other stations' addresses, which would pass for spoofing.
StationCheck CheckFor(const CPacket& packet) {
    return IsNetBiosPort(packet.server.port) ? StationCheck::None : StationCheck::RoutersAndSpoofing;
}

int32_t ActivityKeyOf(const CPacket& packet, SessionType category) {
    if (category != SessionType::Other) return static_cast<int32_t>(category);
    return packet.service ? packet.service->id : -1;
}

bool IsIcmpAnswer(const DecodedFrame& frame) {
    constexpr uint8_t kEchoReply = 0, kUnreachable = 3, kTimeExceeded = 11;
    if (frame.packet.protocol != IpProtocol::Icmp) return false;
    const uint8_t type = ByteReader(frame.ip.payload).U8();
    return type == kEchoReply || type == kUnreachable || type == kTimeExceeded;
}

}  // namespace

PacketStatistics::PacketStatistics(const CaptureContext& context, const CGrabber& grabber, StationUsers& users,
                                   size_t descLen)
    : m_context(context), m_grabber(grabber), m_users(users), m_lengths(descLen) {}

bool PacketStatistics::UpdateStat(DecodedFrame& frame) {
    CPacket& packet = frame.packet;
    if (IsExcludedDns(packet)) return true;

    const SessionType category = CategoryOf(packet);
    const size_t bytes = frame.record.clientOnly ? 0 : packet.FrameLength();
    packet.client.station = m_context.clients.AddStation(SampleOf(packet.client, category, bytes), CheckFor(packet));
    const bool followsUsers = m_context.options.ShowsUserStatistics();
    if (frame.record.userNameHint && followsUsers) m_users.SniffSmbUser(packet);
    if (frame.record.clientOnly) return false;

    if (packet.client.station != kNoStation && followsUsers) {
        m_context.loginUsers.AddStationValue(packet.client.station, category, static_cast<double>(bytes));
    }
    if (!CountServer(packet, category)) return true;
    m_lengths.AddDescLenSample(bytes);

    const bool monitored =
        IsMonitored(packet.client, StationSide::Client) && IsMonitored(packet.server, StationSide::Server);
    packet.lacksStation = monitored && (packet.client.station == kNoStation || packet.server.station == kNoStation);
    if (monitored && category == SessionType::Other && m_context.options.showOtherServicesTab)
        CountOtherService(packet);
    m_attacks.CheckPorts(frame);
    QueueActivity(frame, category);
    return monitored;
}

// Such traffic is parsed for the names in it, and counted nowhere.
bool PacketStatistics::IsExcludedDns(const CPacket& packet) const {
    const bool tcp = packet.protocol == IpProtocol::Tcp;
    return packet.service && packet.service->parser.parserId == (tcp ? ParserId::DnsTcp : ParserId::DnsUdp) &&
           m_context.rules.GetDnsExcluded(tcp);
}

bool PacketStatistics::IsMonitored(const PacketSide& end, StationSide side) const {
    return end.station != kNoStation || (!end.ip.IsZero() && m_context.network.IsIncluded(end.ip, side));
}

SessionType PacketStatistics::CategoryOf(const CPacket& packet) const {
    constexpr uint16_t kFtpDataPort = 20;
    if (packet.server.port == kFtpDataPort && m_context.rules.HasFtpService()) return SessionType::Ftp;
    return packet.service ? packet.service->GetSessionType() : SessionType::Other;
}

// False, counting nothing, for a frame that this machine only relays to or from an inside server, which is known under
// its own MAC address.
bool PacketStatistics::CountServer(CPacket& packet, SessionType category) {
    PacketSide& server = packet.server;
    const StationSample sample = SampleOf(server, category, packet.FrameLength());
    const NetworkDefinition& network = m_context.network.Definition();
    const bool mayBeRelayed = m_grabber.IsLocalAdapterAddress(server.mac) && server.ip.bytes.back() != 0xFF &&
                              !network.dynamicIpAssignment && CountsAsInternal(network.Classify(server.ip));
    if (mayBeRelayed) {
        if (const auto known = m_context.servers.GetStation(m_context.servers.FindStation(server.ip, server.mac))) {
            server.station = known->id;
            if (known->mac != server.mac) return false;
        }
    }
    server.station = m_context.servers.AddStation(sample, CheckFor(packet));
    return true;
}

void PacketStatistics::CountOtherService(const CPacket& packet) {
    const auto protocol = static_cast<uint8_t>(packet.protocol);
    m_context.otherServices.AddBytes(packet.service ? OtherServiceKey::OfService(packet.service->id, protocol)
                                                    : OtherServiceKey::OfPort(packet.server.port, protocol),
                                     static_cast<double>(packet.FrameLength()));
}

void PacketStatistics::FlushActivity() {
    if (m_activity.empty()) return;
    m_context.recentActivity.Enqueue(m_activity, m_activityWhenFull);
    m_activity.clear();
}

void PacketStatistics::QueueActivity(const DecodedFrame& frame, SessionType category) {
    const CPacket& packet = frame.packet;
    const WhenFull whenFull = frame.record.fromFile ? WhenFull::Wait : WhenFull::Drop;
    if (whenFull != m_activityWhenFull) FlushActivity();
    m_activityWhenFull = whenFull;
    // Filled in where it stays: a record made apart and copied at once would wait for its own writes to land.
    const auto enqueue = [&](SessionMark mark) {
        ActivityRecord& record = m_activity.emplace_back();
        record.client = {packet.client.station, packet.client.ip};
        record.server = {packet.server.station, packet.server.ip};
        record.clientPort = packet.client.port;
        record.serverPort = packet.server.port;
        record.protocol = packet.protocol;
        record.mark = mark;
        record.keyIsSessionType = category != SessionType::Other;
        record.isIcmpAnswer = IsIcmpAnswer(frame);
        record.serviceKey = ActivityKeyOf(packet, category);
        record.bytes = static_cast<uint32_t>(packet.FrameLength());
    };
    const TcpHeader& tcp = packet.tcp;
    if (!tcp.Has(TcpFlag::kSyn)) enqueue(SessionMark::Traffic);

    const bool opens = tcp.Has(TcpFlag::kSyn) && !tcp.Has(TcpFlag::kAck);
    const bool closes = tcp.Has(TcpFlag::kFin) || tcp.Has(TcpFlag::kRst);
    if ((opens || closes) && CountsAsInternal(m_context.network.Classify(packet.server.ip))) {
        enqueue(opens ? SessionMark::Opening : SessionMark::Closing);
    }
}

}  // namespace ql
