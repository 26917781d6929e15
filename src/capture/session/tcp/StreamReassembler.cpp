#include "capture/session/tcp/StreamReassembler.h"

#include <algorithm>
#include <iterator>

namespace ql {
namespace {

/// What a piece costs besides its bytes, so that a flood of tiny segments meets the memory limits too.
constexpr size_t kPieceOverhead = 128;

/// A capture on several processors or adapters shows some segments only after their acknowledgement. So a gap is
/// taken for a loss only once so many more acknowledgements or bytes have passed.
constexpr uint32_t kPatienceInAcknowledgements = 256;
/// The count of them is reset once it passes the patience.
static_assert(kPatienceInAcknowledgements < UINT16_MAX);
constexpr int64_t kPatienceInBytes = 1 << 20;

/// Drops from `bytes` the part that `held` covers, both starting at the same place. False when they differ.
bool SkipCovered(ByteView& bytes, ByteView held) {
    const size_t count = std::min(bytes.size(), held.size());
    const bool same = std::ranges::equal(bytes.first(count), held.first(count));
    bytes = bytes.subspan(count);
    return same;
}

}  // namespace

void StreamReassembler::Start(uint32_t sequence) {
    *this = {};
    m_started = true;
    m_origin = sequence;
}

bool StreamReassembler::Expects(uint32_t sequence, uint32_t window) const {
    return m_started && PositionOf(sequence) >= m_delivered && !IsBeyond(sequence, window);
}

bool StreamReassembler::IsBeyond(uint32_t sequence, uint32_t window) const {
    return PositionOf(sequence) > std::max(InOrderEnd(), m_acknowledged) + window;
}

StreamReassembler::Overlap StreamReassembler::InsertSegment(uint32_t sequence, ByteView bytes) {
    const Position start = PositionOf(sequence);
    // A sender that goes on behind a FIN which the receiver has not taken was not done.
    if (m_end && !m_endAcknowledged && !bytes.empty() && start + std::ssize(bytes) > *m_end) m_end.reset();
    const Position end = std::min(start + std::ssize(bytes), m_end.value_or(INT64_MAX));
    m_confirmed = std::max(m_confirmed, end);

    const Position position = std::max(start, m_delivered);
    if (position >= end) return Overlap::Agrees;
    bytes = bytes.subspan(position - start, end - position);
    m_dataEnd = std::max(m_dataEnd, end);

    const bool agrees = position >= InOrderEnd() || SkipCovered(bytes, InOrder().subspan(position - m_delivered));
    const Position rest = end - std::ssize(bytes);
    if (rest == InOrderEnd() && !HasAhead()) {
        m_inOrder.insert(m_inOrder.end(), bytes.begin(), bytes.end());
    } else if (InsertAhead(rest, bytes) == Overlap::Differs) {
        return Overlap::Differs;
    }
    return agrees ? Overlap::Agrees : Overlap::Differs;
}

StreamReassembler::Overlap StreamReassembler::InsertAhead(Position position, ByteView bytes) {
    const Position end = position + std::ssize(bytes);
    Overlap overlap = Overlap::Agrees;
    if (!m_ahead) m_ahead = std::make_unique<Pieces>();
    Pieces& ahead = *m_ahead;
    auto piece = ahead.upper_bound(position);
    if (piece != ahead.begin()) --piece;

    while (!bytes.empty()) {
        position = end - std::ssize(bytes);
        if (piece == ahead.end() || piece->first > position) {
            const Position free = piece == ahead.end() ? end : std::min(end, piece->first);
            const ByteView fresh = bytes.first(free - position);
            ahead.emplace_hint(piece, position, ByteBuffer(fresh.begin(), fresh.end()));
            m_aheadCost += fresh.size() + kPieceOverhead;
            bytes = bytes.subspan(fresh.size());
            continue;
        }
        const ByteView held = piece->second;
        const Position offset = position - piece->first;
        if (offset < std::ssize(held) && !SkipCovered(bytes, held.subspan(offset))) overlap = Overlap::Differs;
        ++piece;
    }
    TakeOverAdjacent();
    return overlap;
}

void StreamReassembler::TakeOverAdjacent() {
    while (HasAhead() && m_ahead->begin()->first == InOrderEnd()) {
        const ByteBuffer& piece = m_ahead->begin()->second;
        m_inOrder.insert(m_inOrder.end(), piece.begin(), piece.end());
        m_aheadCost -= piece.size() + kPieceOverhead;
        m_ahead->erase(m_ahead->begin());
    }
    if (!HasAhead()) m_ahead.reset();
}

void StreamReassembler::SetEnd(uint32_t sequence) {
    const Position end = PositionOf(sequence);
    if (m_end) return;
    if (end < m_dataEnd) {
        if (end >= InOrderEnd()) m_claimedEnd = end;
        return;
    }
    m_end = end;
    m_confirmed = end;
}

void StreamReassembler::EndAt(Position end) {
    while (HasAhead()) {
        const auto last = std::prev(m_ahead->end());
        ByteBuffer& piece = last->second;
        const Position kept = std::max<Position>(0, end - last->first);
        if (kept >= std::ssize(piece)) break;
        m_aheadCost -= piece.size() - static_cast<size_t>(kept);
        if (kept > 0) {
            piece.resize(static_cast<size_t>(kept));
            break;
        }
        m_aheadCost -= kPieceOverhead;
        m_ahead->erase(last);
    }
    if (!HasAhead()) m_ahead.reset();
    m_end = end;
    m_dataEnd = std::min(m_dataEnd, end);
    m_confirmed = end;
}

void StreamReassembler::Acknowledge(uint32_t acknowledgement, Sink& sink) {
    Position limit = PositionOf(acknowledgement);
    // When the receiver takes a FIN, the data beyond it never reached the receiver.
    if (!m_end && m_claimedEnd >= 0 && limit == m_claimedEnd + 1 && m_claimedEnd >= InOrderEnd()) EndAt(m_claimedEnd);
    if (m_end && limit == *m_end + 1) m_endAcknowledged = true;
    // A FIN takes one number and is no data. A single missing byte at the very end is a FIN that the capture missed.
    if (limit == m_end.value_or(m_dataEnd) + 1) --limit;
    // An acknowledgement of what was never sent may be forged: it must not close a gap that is yet to be filled.
    m_acknowledged = std::max(m_acknowledged, limit <= m_confirmed ? limit : InOrderEnd());
    DeliverUpTo(std::min(m_acknowledged, InOrderEnd()), sink);

    m_waited = m_acknowledged > m_delivered ? static_cast<uint16_t>(m_waited + 1) : 0;
    const bool isLost = m_waited > kPatienceInAcknowledgements || m_acknowledged - m_delivered > kPatienceInBytes;
    if (isLost || m_endAcknowledged) PassGaps(sink);
}

void StreamReassembler::PassGaps(Sink& sink) {
    m_waited = 0;
    DeliverUpTo(m_acknowledged, sink);
}

void StreamReassembler::DeliverInOrder(Sink& sink) {
    DeliverUpTo(InOrderEnd(), sink);
}

void StreamReassembler::Flush(Sink& sink) {
    DeliverUpTo(std::max(m_dataEnd, m_acknowledged), sink);
}

void StreamReassembler::DeliverUpTo(Position limit, Sink& sink) {
    while (m_delivered < limit) {
        if (!InOrder().empty()) {
            DeliverInOrderBytes(std::min(limit, InOrderEnd()) - m_delivered, sink);
            continue;
        }
        const Position gapEnd = HasAhead() ? std::min(limit, m_ahead->begin()->first) : limit;
        sink.OnGap(gapEnd - m_delivered);
        m_delivered = gapEnd;
        m_dataEnd = std::max(m_dataEnd, gapEnd);
        TakeOverAdjacent();
    }
}

void StreamReassembler::DeliverInOrderBytes(size_t count, Sink& sink) {
    sink.OnBytes(InOrder().first(count));
    m_delivered += static_cast<Position>(count);
    m_inOrderStart += count;
    // Moving the rest only once half is used up keeps the cost per byte constant; an idle stream holds nothing.
    if (m_inOrderStart >= InOrder().size()) {
        m_inOrder = ByteBuffer(InOrder().begin(), InOrder().end());
        m_inOrderStart = 0;
    }
}

}  // namespace ql
