#include "driver/inspect/Inspector.h"

#include "driver/Sequence.h"

namespace ql {
namespace {

// A segment further than this from the expected one belongs to another connection, or is forged.
constexpr int32_t kLargestGap = 16 << 20;

}  // namespace

const Blocker* Inspector::Inspect(const Frame& frame, bool fromClient, const Policy& policy, Duration now) {
    const TcpHeader& segment = *frame.tcp;
    const FlowKey key(frame.source, frame.dest);
    if (segment.Has(TcpFlag::kSyn) || segment.Has(TcpFlag::kRst)) {
        m_streams.Erase(key);
        return nullptr;
    }
    if (!segment.Has(TcpFlag::kAck)) return nullptr;

    Evidence evidence{.server = frame.ip.dest, .isClientData = fromClient && !segment.payload.empty()};
    if (!evidence.isClientData || !(policy.readsRequests || policy.readsMessages)) return FirstHit(policy, evidence);

    // The server discards a segment with a wrong checksum: it must not stand in for the real one.
    if (!frame.IsIntact()) return nullptr;
    ClientStream& stream = m_streams.FindOrAdd(key, now);
    std::string_view data = TakeNewData(stream, segment);
    if (data.empty()) return InspectLate(segment, policy, evidence);
    if (policy.readsMessages) evidence.messageSize = stream.messages.Read(data);
    if (!policy.readsRequests) return FirstHit(policy, evidence);

    while (!data.empty()) {
        evidence.request = stream.requests.Read(data);
        if (const Blocker* hit = FirstHit(policy, evidence)) return hit;
    }
    return nullptr;
}

// A segment that was overtaken may hold a request that nobody has looked at, so it is read on its own.
const Blocker* Inspector::InspectLate(const TcpHeader& segment, const Policy& policy, Evidence evidence) const {
    RequestTracker requests;
    std::string_view data = AsText(segment.payload);
    evidence.request = requests.Read(data);
    if (evidence.request) return FirstHit(policy, evidence);

    // Its Host field may be in the next segment: by the address alone we might block the server's other sites.
    evidence.request = requests.GiveUpHead();
    return evidence.request && !evidence.request->url.host.empty() ? FirstHit(policy, evidence) : nullptr;
}

// A blocker cannot wait for a missing segment: what lies in a gap is given up.
std::string_view Inspector::TakeNewData(ClientStream& stream, const TcpHeader& segment) {
    std::string_view data = AsText(segment.payload);
    const int32_t ahead = SequenceDistance(stream.nextSequence.value_or(segment.sequence), segment.sequence);
    if (ahead > kLargestGap || ahead < -kLargestGap) {
        stream = {};
    } else if (ahead > 0) {
        stream.requests.SkipGap(static_cast<uint32_t>(ahead));
        stream.messages.SkipGap(static_cast<uint32_t>(ahead));
    } else if (static_cast<size_t>(-ahead) < data.size()) {
        data.remove_prefix(static_cast<size_t>(-ahead));
    } else {
        return {};
    }
    stream.nextSequence = segment.sequence + static_cast<uint32_t>(segment.payload.size());
    return data;
}

const Blocker* Inspector::FirstHit(const Policy& policy, const Evidence& evidence) const {
    for (const Blocker* blocker : policy.blockers) {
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
            return request && request->url.method != HttpMethod::Get && request->bytes > blocker.sizeLimit;
        case BlockerKind::ProxyText:
            return request && MatchesProxyTarget(request->target, blocker.scheme, blocker.hostEnding);
        case BlockerKind::UrlCategory:
        case BlockerKind::ActiveContent:
        case BlockerKind::UrlRating:
            return request && m_urls.Hits(request->url, evidence.server, blocker.offence);
    }
    return false;
}

}  // namespace ql
