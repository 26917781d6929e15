// Puts the driver's forged frames on one adapter's wire, and knows them again should they come back.
#pragma once

#include <array>
#include <vector>

#include "core/Trace.h"
#include "driver/Frame.h"

namespace ql {

/// The frames sent lately. A mirror port, a bridge or this machine's own IP stack may show them to any adapter.
class SentFrames {
public:
    void Remember(const IpHeader& ip);
    bool Contains(const IpHeader& ip) const;

private:
    // Each bucket keeps its last few signatures, so that frames sent together are all known again even when their
    // signatures share a bucket.
    static constexpr size_t kWays = 4;
    struct Bucket {
        std::array<uint64_t, kWays> signatures{};
        uint8_t next = 0;
    };

    bool m_any = false;
    std::array<Bucket, 1024> m_buckets{};
};

enum class SourceAddress { Peer, Adapter };

class Injector {
public:
    Injector(Adapter& adapter, SentFrames& sent) : m_adapter(adapter), m_sent(sent) {}

    /// Notes on which VLAN the frame's two stations are reached.
    void Observe(const Frame& frame);

    void SetSourceAddress(SourceAddress source) { m_source = source; }

    /// Takes an untagged Ethernet frame.
    bool Send(ByteView frame);

private:
    struct Station {
        uint64_t hash = 0;
        VlanTags tags;
    };

    VlanTags TagsOf(const MacAddress& mac, Ipv4Address address) const;

    Adapter& m_adapter;
    SentFrames& m_sent;
    SourceAddress m_source = SourceAddress::Peer;
    std::vector<Station> m_stations;  // empty until a tag is seen; a newcomer takes the place of an older station
    TraceThrottle m_failures;
};

}  // namespace ql
