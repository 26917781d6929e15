#include "store/lists/ViolationComment.h"

#include "core/strings/ViolationTexts.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

std::string NameOrAddress(const CStationTable& table, StationId id, Ipv4Address address) {
    std::string name = table.GetNameById(id);
    return name == kUnknownStationName ? address.ToString() : name;
}

}  // namespace

std::string ViolationComment(const SecViolRecord& record, const CStationTable& clients, const CStationTable& servers) {
    const std::string source = NameOrAddress(clients, record.sourceStation, record.sourceIp);
    const std::string target = NameOrAddress(servers, record.targetStation, record.targetIp);
    const uint32_t packets = record.packetCount;
    const int sourcePort = record.sourcePort;
    const int targetPort = record.targetPort;
    const auto mac = record.mac.bytes;

    switch (record.kind) {
        case ViolationKind::MacSpoofing:
            return Text(Str::MacSpoofingComment, source, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        case ViolationKind::IpSpoofing:
            return Text(Str::IpSpoofingComment, source);
        case ViolationKind::PingFlooding:
            return Text(Str::PingFloodingComment, packets, target, source);
        case ViolationKind::PingAbuse:
            return Text(Str::PingAbuseComment, packets == 0 ? 0 : record.byteCount / packets, target, source);
        case ViolationKind::SynAttack:
        case ViolationKind::TcpPortScan:
        case ViolationKind::UdpPortScan:
            return Text(Str::ScanComment, target, source);
        case ViolationKind::WinNuke:
            return Text(Str::WinNukeComment, target, targetPort, source);
        case ViolationKind::Land:
            return Text(Str::LandComment, target, targetPort);
        case ViolationKind::Teardrop:
            return Text(Str::TeardropComment, target, source);
        case ViolationKind::Sweep:
            return Text(Str::SweepComment, source);
        case ViolationKind::TcpOverlap:
            return Text(Str::TcpOverlapComment, target, targetPort, source);
        case ViolationKind::Smurf:
            return Text(Str::SmurfComment, target);
        case ViolationKind::UdpFlooding:
            return Text(Str::UdpFloodingComment, source, sourcePort, target, targetPort);
    }
    return {};
}

}  // namespace ql
