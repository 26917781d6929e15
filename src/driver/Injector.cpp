#include "driver/Injector.h"

#include <algorithm>
#include <cerrno>

#include "driver/FrameWriter.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr size_t kStationSlots = 65536;

// Leaves out addresses, ports and checksums, which a gateway may translate.
uint64_t SignatureOf(const IpHeader& ip) {
    ByteReader transport(ip.payload);
    transport.Skip(HeaderField::kTcpSequence);
    const auto numbers = transport.Read<uint64_t>();
    const uint64_t flags = ip.protocol == IpProtocol::Tcp ? transport.U32LE() : 0;
    return KeyedHash(numbers, flags << 32 | uint64_t{ip.identification} << 16 | ip.totalLength);
}

uint64_t HashOf(const MacAddress& mac, Ipv4Address address) {
    return KeyedHash(mac.Number(), address.HostOrder());
}

}  // namespace

void SentFrames::Remember(const IpHeader& ip) {
    const uint64_t signature = SignatureOf(ip);
    Bucket& bucket = m_buckets[signature % m_buckets.size()];
    bucket.signatures[bucket.next] = signature;
    bucket.next = static_cast<uint8_t>((bucket.next + 1) % kWays);
    m_any = true;
}

bool SentFrames::Contains(const IpHeader& ip) const {
    if (!m_any) return false;
    const uint64_t signature = SignatureOf(ip);
    const auto& signatures = m_buckets[signature % m_buckets.size()].signatures;
    return std::ranges::find(signatures, signature) != signatures.end();
}

void Injector::Observe(const Frame& frame) {
    if (m_stations.empty()) {
        if (frame.link.tags.IsEmpty()) return;
        m_stations.resize(kStationSlots);
    }
    for (const uint64_t hash : {HashOf(frame.link.source, frame.ip.source), HashOf(frame.link.dest, frame.ip.dest)}) {
        m_stations[hash % kStationSlots] = {hash, frame.link.tags};
    }
}

VlanTags Injector::TagsOf(const MacAddress& mac, Ipv4Address address) const {
    if (m_stations.empty()) return {};
    const uint64_t hash = HashOf(mac, address);
    const Station& station = m_stations[hash % kStationSlots];
    return station.hash == hash ? station.tags : VlanTags{};
}

bool Injector::Send(ByteView frame) {
    if (m_adapter.IsFile()) return true;
    const auto link = ReadLinkHeader(Media::Ethernet, frame);
    const auto ip = link ? ReadIpHeader(frame.subspan(link->size)) : std::nullopt;
    if (!ip) return false;
    m_sent.Remember(*ip);

    const MacAddress own = m_adapter.Address();
    const MacAddress source = m_source == SourceAddress::Adapter ? own : link->source;
    const bool sent =
        link->dest == own
            ? m_adapter.SendThroughHost(ip->dest, ip->Datagram())
            : m_adapter.SendFrame(BuildEthernetFrame(source, link->dest, ip->Datagram(), TagsOf(link->dest, ip->dest)));
    if (!sent && m_failures.Allow()) TraceWrite("Error Sending Packet, GetLastError:%d\r\n", errno);
    return sent;
}

}  // namespace ql
