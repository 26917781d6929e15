#include "driver/inspect/ClientStream.h"

#include <algorithm>

#include "driver/Sequence.h"

namespace ql {
namespace {

// A segment further than this from the expected one belongs to another connection, or is forged.
constexpr int32_t kLargestGap = 16 << 20;

bool AreNear(uint32_t one, uint32_t other) {
    const int32_t distance = SequenceDistance(one, other);
    return distance >= -kLargestGap && distance <= kLargestGap;
}

}  // namespace

void ClientStream::Restart(uint32_t next) {
    *this = {};
    m_next = next;
}

std::string_view ClientStream::TakeNewData(const TcpHeader& segment, bool waitsForHeads, std::string& joined) {
    if (!Admit(segment.sequence)) return {};
    PassGap(segment.sequence, waitsForHeads);

    std::string_view data = AsText(segment.payload);
    const int32_t ahead = SequenceDistance(*m_next, segment.sequence);
    if (ahead > 0) {
        Hold(static_cast<size_t>(ahead), data);
        return {};
    }
    data.remove_prefix(std::min(data.size(), static_cast<size_t>(-ahead)));
    Advance(data.size());

    const auto ready = static_cast<size_t>(std::ranges::find(m_arrived, false) - m_arrived.begin());
    if (ready == 0) return data;
    joined.assign(data).append(m_early, 0, ready);
    Advance(ready);
    return joined;
}

// Begins anew at a distant number, unless the server expects another.
bool ClientStream::Admit(uint32_t sequence) {
    if (m_next && AreNear(*m_next, sequence)) return true;
    if (m_acknowledged && !AreNear(*m_acknowledged, sequence)) return false;
    Restart(sequence);
    return true;
}

// Gives up as much of the gap before this number as there is no waiting for.
void ClientStream::PassGap(uint32_t sequence, bool waitsForHeads) {
    const auto gapTo = [this](uint32_t end) {
        return static_cast<uint32_t>(std::max(0, SequenceDistance(*m_next, end)));
    };
    if (m_acknowledged) Skip(std::min(gapTo(*m_acknowledged), gapTo(sequence)));
    const auto beforeHead = waitsForHeads && m_acknowledged ? requests.BytesBeforeHead() : std::nullopt;
    Skip(static_cast<uint32_t>(std::min<uint64_t>(gapTo(sequence), beforeHead.value_or(UINT32_MAX))));
}

void ClientStream::Hold(size_t offset, std::string_view data) {
    const size_t end = std::min(offset + data.size(), requests.HeadRoom());
    if (offset >= end) return;
    m_early.resize(std::max(m_early.size(), end));
    m_arrived.resize(m_early.size());
    for (size_t at = offset; at < end; ++at) {
        if (!m_arrived[at]) m_early[at] = data[at - offset];
        m_arrived[at] = true;
    }
}

void ClientStream::Skip(uint32_t length) {
    if (length == 0) return;
    requests.SkipGap(length);
    messages.SkipGap(length);
    Advance(length);
}

void ClientStream::Advance(size_t length) {
    *m_next += static_cast<uint32_t>(length);
    if (m_early.empty()) return;
    const size_t passed = std::min(length, m_early.size());
    m_early.erase(0, passed);
    m_early.shrink_to_fit();
    m_arrived.erase(m_arrived.begin(), m_arrived.begin() + static_cast<ptrdiff_t>(passed));
}

}  // namespace ql
