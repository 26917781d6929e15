#include "driver/inspect/Inspector.h"

namespace ql {

const Blocker* Inspector::Inspect(const Frame& frame, bool fromClient, const Policy& policy, Duration now) {
    const TcpHeader& segment = *frame.tcp;
    const bool readsData = policy.readsRequests || policy.readsMessages;
    const bool opensOrEnds = segment.Has(TcpFlag::kSyn) || segment.Has(TcpFlag::kRst);
    // The server's segments tell what it has heard; of the client's, only those that open or end a stream, before
    // its data is read.
    if (readsData && (!fromClient || opensOrEnds)) FollowConnection(frame, fromClient, now);
    if (opensOrEnds || !segment.Has(TcpFlag::kAck)) return nullptr;

    Evidence evidence{.server = frame.ip.dest, .isClientData = fromClient && !segment.payload.empty()};
    if (!evidence.isClientData || !readsData) {
        // Most policies have no blocker for a segment without a request, and most segments carry none.
        return policy.blockersWithoutRequest.empty() ? nullptr : FirstHit(policy, evidence);
    }

    // The server discards a segment with a wrong checksum: it must not stand in for the real one.
    if (!frame.HasSoundIpChecksum() || !frame.IsIntact()) return nullptr;
    ClientStream& stream = m_streams.FindOrAdd({frame.source, frame.dest}, now);
    std::string_view data = stream.TakeNewData(segment, policy.readsRequests, m_joined);
    if (data.empty()) return InspectAlone(segment, policy, evidence);
    if (policy.readsMessages) evidence.messageSize = stream.messages.Read(data);
    if (!policy.readsRequests) return FirstHit(policy, evidence);

    while (!data.empty()) {
        evidence.request = stream.requests.Read(data);
        if (const Blocker* hit = FirstHit(policy, evidence)) return hit;
    }
    return nullptr;
}

void Inspector::FollowConnection(const Frame& frame, bool fromClient, Duration now) {
    const TcpHeader& segment = *frame.tcp;
    const FlowKey key(frame.source, frame.dest);
    const bool accepts = !fromClient && segment.Has(TcpFlag::kSyn | TcpFlag::kAck);
    ClientStream* stream = accepts ? &m_streams.FindOrAdd(key, now) : m_streams.Find(key, now);
    if (stream == nullptr) return;
    // A client may send a SYN or a reset that the server ignores, only to make us forget half a request.
    if (fromClient ? !stream->HasHeardServer() : segment.Has(TcpFlag::kRst)) return m_streams.Erase(key);
    if (!fromClient && segment.Has(TcpFlag::kAck)) stream->OnServerSegment(segment);
}

// A segment that is out of order may hold a request that nobody will look at again, so it is read on its own.
const Blocker* Inspector::InspectAlone(const TcpHeader& segment, const Policy& policy, Evidence evidence) const {
    RequestTracker requests;
    std::string_view data = AsText(segment.payload);
    evidence.request = requests.Read(data);
    if (evidence.request) return FirstHit(policy, evidence);

    // Its Host field may be in the next segment: by the address alone we might block the server's other sites.
    evidence.request = requests.GiveUpHead();
    return evidence.request && !evidence.request->Url().host.empty() ? FirstHit(policy, evidence) : nullptr;
}

const Blocker* Inspector::FirstHit(const Policy& policy, const Evidence& evidence) const {
    const RequestTracker::Request* request = evidence.request;
    if (request && !policy.requestTraits.MayHit(request->method, request->proxyScheme, request->bytes)) return nullptr;
    for (const Blocker* blocker : evidence.request ? policy.blockers : policy.blockersWithoutRequest) {
        if (Hits(*blocker, evidence)) return blocker->passThrough ? nullptr : blocker;
    }
    return nullptr;
}

bool Inspector::Hits(const Blocker& blocker, const Evidence& evidence) const {
    const RequestTracker::Request* request = evidence.request;
    switch (blocker.kind) {
        case BlockerKind::Connection:
            // A page must answer a request. An exemption holds from the start.
            return evidence.isClientData || blocker.passThrough || !blocker.text.starts_with("HTTP/");
        case BlockerKind::SmtpSize:
            return evidence.messageSize > blocker.sizeLimit;
        case BlockerKind::HttpSize:
            return request && request->method != HttpMethod::Get && request->bytes > blocker.sizeLimit;
        case BlockerKind::ProxyText:
            return request && request->proxyScheme == blocker.scheme &&
                   MatchesProxyTarget(request->target, blocker.scheme, blocker.hostEnding);
        case BlockerKind::UrlCategory:
        case BlockerKind::ActiveContent:
        case BlockerKind::UrlRating:
            return request && m_urls.Hits(request->Url(), evidence.server, blocker.offence);
    }
    return false;
}

}  // namespace ql
