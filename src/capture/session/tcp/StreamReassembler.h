// Puts the segments of one direction of a TCP connection back in order and releases the bytes as the receiver
// acknowledges them, so that what comes out is what the receiver got.
#pragma once

#include "driver/Sequence.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace ql {

class StreamReassembler {
public:
    /// Takes the stream in order. It must not change the reassembler.
    class Sink {
    public:
        virtual void OnBytes(ByteView bytes) = 0;
        /// The receiver got `length` bytes that the capture missed.
        virtual void OnGap(uint64_t length) = 0;

    protected:
        ~Sink() = default;
    };

    enum class Overlap { Agrees, Differs };

    /// Begins the stream, or begins it anew, with the byte of this number. What is held is dropped.
    void Start(uint32_t sequence);
    bool IsStarted() const { return m_started; }
    bool StartsAt(uint32_t sequence) const { return m_started && m_origin == sequence; }

    /// The stream has begun, and the number is neither that of a delivered byte nor `IsBeyond`.
    bool Expects(uint32_t sequence, uint32_t window) const;
    /// The number lies more than `window` past the bytes that arrived in order or were acknowledged.
    bool IsBeyond(uint32_t sequence, uint32_t window) const;

    /// Notes a segment of the sender, which may be empty. Bytes that are held already win over its bytes.
    Overlap InsertSegment(uint32_t sequence, ByteView bytes);
    /// The sender's FIN has this number. When data beyond a gap goes further, the FIN counts only once the receiver
    /// acknowledges it, and what lies beyond it is then dropped, since the receiver never took it.
    void SetEnd(uint32_t sequence);

    /// Delivers what the receiver acknowledges. A gap is passed only as far as the sender's segments confirm, and
    /// only when its bytes have not turned up for a while.
    void Acknowledge(uint32_t acknowledgement, Sink& sink);
    /// Delivers all that was acknowledged, without waiting any longer for what is missing.
    void PassGaps(Sink& sink);
    /// Delivers, without waiting for the receiver, what arrived in order.
    void DeliverInOrder(Sink& sink);
    /// Delivers everything that is held, passing the gaps between.
    void Flush(Sink& sink);

    bool HasEnd() const { return m_end.has_value(); }
    /// Everything up to the sender's FIN was delivered.
    bool IsComplete() const { return m_end && m_delivered >= *m_end; }
    /// The number of the first undelivered byte.
    uint32_t Base() const { return m_origin + static_cast<uint32_t>(m_delivered); }
    /// The memory that undelivered bytes take.
    size_t HeldBytes() const { return m_inOrder.size() + m_aheadCost; }

private:
    /// Bytes since the start of the stream; unlike sequence numbers, positions never wrap.
    using Position = int64_t;

    Position PositionOf(uint32_t sequence) const { return m_delivered + SequenceDistance(Base(), sequence); }
    ByteView InOrder() const { return ByteView(m_inOrder).subspan(m_inOrderStart); }
    Position InOrderEnd() const { return m_delivered + static_cast<Position>(InOrder().size()); }

    Overlap InsertAhead(Position position, ByteView bytes);
    void TakeOverAdjacent();
    void EndAt(Position end);
    void DeliverUpTo(Position limit, Sink& sink);
    void DeliverInOrderBytes(size_t count, Sink& sink);

    using Pieces = std::map<Position, ByteBuffer>;  ///< behind a gap; they never overlap

    bool HasAhead() const { return m_ahead && !m_ahead->empty(); }

    // Packed, for a SYN flood makes many of these.
    bool m_started = false;
    bool m_endAcknowledged = false;
    uint16_t m_waited = 0;  ///< acknowledgements since a gap began to hold back the delivery
    uint32_t m_origin = 0;
    Position m_delivered = 0;
    Position m_dataEnd = 0;       ///< behind the sender's furthest byte
    Position m_confirmed = 0;     ///< the same, but empty segments count too
    Position m_acknowledged = 0;  ///< as far as that is believed
    std::optional<Position> m_end;
    Position m_claimedEnd = -1;  ///< a FIN with data beyond it, which only the receiver can confirm; -1 for none

    ByteBuffer m_inOrder;  ///< from m_inOrderStart on, the bytes that follow the delivered ones without a gap
    size_t m_inOrderStart = 0;
    std::unique_ptr<Pieces> m_ahead;  ///< made for the first piece that comes early
    size_t m_aheadCost = 0;
};

}  // namespace ql
