// What the client of one TCP connection has sent so far, in the order in which its server reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/FrameHeaders.h"
#include "driver/inspect/MessageTracker.h"
#include "driver/inspect/RequestTracker.h"

namespace ql {

/// A blocker cannot wait long, so a gap is given up as a rule. Only where the head of a request is due do the bytes
/// behind it wait, until it is filled or the server acknowledges what the capture missed. The server's word counts,
/// since the client may be out to mislead.
class ClientStream {
public:
    void OnServerSegment(const TcpHeader& segment) {
        if (segment.Has(TcpFlag::kSyn)) Restart(segment.acknowledgement);
        m_acknowledged = segment.acknowledgement;
    }
    bool HasHeardServer() const { return m_acknowledged.has_value(); }

    /// The bytes that the segment adds in order, with those that waited for it: then they lie in `joined`.
    std::string_view TakeNewData(const TcpHeader& segment, bool waitsForHeads, std::string& joined);

    RequestTracker requests;
    MessageTracker messages;

private:
    void Restart(uint32_t next);
    bool Admit(uint32_t sequence);
    void PassGap(uint32_t sequence, bool waitsForHeads);
    void Hold(size_t offset, std::string_view data);
    void Skip(uint32_t length);
    void Advance(size_t length);

    std::optional<uint32_t> m_next;
    std::optional<uint32_t> m_acknowledged;
    std::string m_early;          ///< from `m_next` on
    std::vector<bool> m_arrived;  ///< which of these bytes are there
};

}  // namespace ql
