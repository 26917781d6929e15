// Decides whether a TCP segment hits one of the blockers that concern its two stations.
#pragma once

#include "driver/Frame.h"
#include "driver/inspect/ClientStream.h"
#include "driver/tables/FlowTable.h"
#include "driver/tables/PolicyTable.h"

namespace ql {

class Inspector {
public:
    explicit Inspector(const UrlList& urls) : m_urls(urls) {}

    /// Null when no blocker hits, or a pass-through one hits first.
    const Blocker* Inspect(const Frame& frame, bool fromClient, const Policy& policy, Duration now);

private:
    /// What one segment shows.
    struct Evidence {
        Ipv4Address server;
        bool isClientData = false;
        uint64_t messageSize = 0;
        const RequestTracker::Request* request = nullptr;
    };

    void FollowConnection(const Frame& frame, bool fromClient, Duration now);
    const Blocker* InspectAlone(const TcpHeader& segment, const Policy& policy, Evidence evidence) const;
    const Blocker* FirstHit(const Policy& policy, const Evidence& evidence) const;
    bool Hits(const Blocker& blocker, const Evidence& evidence) const;

    // With a head of 8 KB in each, an attacker can fill 128 MB.
    static constexpr size_t kMostStreams = 16384;

    const UrlList& m_urls;
    FlowTable<ClientStream> m_streams{kMostStreams};
    std::string m_joined;
};

}  // namespace ql
