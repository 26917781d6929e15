#include "capture/session/tcp/TcpConnection.h"

#include "capture/TcpSessionCounters.h"
#include "capture/session/SessionTable.h"
#include "core/Options.h"
#include "rules/Service.h"
#include "store/ViolationSink.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

/// Unacknowledged bytes of one side, and the window of a connection whose handshake was not seen.
constexpr uint32_t kMaxWindow = 16 << 20;
/// The capture may have missed the receiver's latest window update.
constexpr uint32_t kWindowSlack = 64 << 10;

Direction SenderOf(const CPacket& packet) {
    return packet.fromClient ? Direction::Client : Direction::Server;
}

}  // namespace

/// Passes one side's stream on to the reader.
class TcpConnection::Delivery final : public StreamReassembler::Sink {
public:
    Delivery(TcpConnection& connection, Direction sender) : m_connection(connection), m_sender(sender) {}

    void OnBytes(ByteView bytes) override {
        CatchUpWithPeer();
        m_connection.Reader().Update(m_sender, AsText(bytes));
    }
    void OnGap(uint64_t length) override { m_connection.Reader().OnGap(m_sender, length); }

private:
    /// These bytes may answer what waits behind a gap in the other stream.
    void CatchUpWithPeer() {
        if (!std::exchange(m_goesSecond, false)) return;
        Delivery first(m_connection, Opposite(m_sender));
        first.m_goesSecond = false;
        m_connection.m_sides[first.m_sender].stream.PassGaps(first);
    }

    TcpConnection& m_connection;
    Direction m_sender;
    bool m_goesSecond = true;
};

TcpConnection::TcpConnection(SessionTable& table, const CPacket& first, const ReaderFactory& createReader)
    : Flow(table, first), m_adapter(first.adapter), m_media(first.media), m_createReader(createReader) {}

TcpReader& TcpConnection::Reader() {
    if (!m_reader) {
        if (m_established) ClaimStations();
        m_reader = m_createReader(*this);
    }
    return *m_reader;
}

void TcpConnection::OnPacket(const CPacket& packet) {
    const Direction sender = SenderOf(packet);
    const TcpHeader& tcp = packet.tcp;
    if (m_finished) {
        if (tcp.Has(TcpFlag::kAck)) m_sides[sender].lastAcknowledgement = tcp.acknowledgement;
        return;
    }
    m_adapter = packet.adapter;
    m_media = packet.media;

    if (tcp.Has(TcpFlag::kRst)) {
        OnReset(sender, tcp);
    } else if (tcp.Has(TcpFlag::kSyn) || tcp.Has(TcpFlag::kAck)) {
        if (tcp.Has(TcpFlag::kSyn)) {
            OnSyn(sender, tcp);
        } else {
            Reader();  // the session is listed from now on, also while it is silent
        }
        UpdateTcpWindows(sender, tcp, packet.payload);
    }
    m_aborted |= packet.driverMatch;

    const StreamReassembler& client = m_sides[Direction::Client].stream;
    const StreamReassembler& server = m_sides[Direction::Server].stream;
    if (m_aborted || (client.IsComplete() && server.IsComplete())) End();
    ChargeMemory(sizeof(*this) + client.HeldBytes() + server.HeldBytes(), m_reader != nullptr);
}

void TcpConnection::OnSyn(Direction sender, const TcpHeader& tcp) {
    Side& side = m_sides[sender];
    const bool answer = tcp.Has(TcpFlag::kAck);
    // Until there is an answer, a new SYN replaces the last; later it means nothing unless it is answered in turn.
    if (side.stream.IsStarted() && (answer || m_sides[Opposite(sender)].stream.IsStarted())) return;
    if (side.stream.StartsAt(tcp.sequence + 1)) return;

    StartStream(sender, tcp.sequence + 1);
    side.sentSyn = true;
    side.windowScale = ReadWindowScale(tcp.options);
    if (!answer) return;
    // The answer tells which SYN was accepted, also when the capture missed it.
    if (!m_sides[Opposite(sender)].stream.Expects(tcp.acknowledgement, 0)) {
        StartStream(Opposite(sender), tcp.acknowledgement);
    }
    OnEstablished();
}

void TcpConnection::OnEstablished() {
    if (!std::exchange(m_established, true)) ++Table().Context().tcpCounters.started;
}

void TcpConnection::OnReset(Direction sender, const TcpHeader& tcp) {
    const StreamReassembler& stream = m_sides[sender].stream;
    if (stream.IsStarted()) {
        m_aborted = stream.Expects(tcp.sequence, WindowFor(sender));
        return;
    }
    // A refusal has no number of its own; it must answer what the peer sent.
    const StreamReassembler& peer = m_sides[Opposite(sender)].stream;
    m_aborted = !tcp.Has(TcpFlag::kAck) || peer.Expects(tcp.acknowledgement, 1);
}

void TcpConnection::UpdateTcpWindows(Direction sender, const TcpHeader& tcp, ByteView payload) {
    const uint32_t sequence = tcp.sequence + (tcp.Has(TcpFlag::kSyn) ? 1 : 0);
    const bool closes = tcp.Has(TcpFlag::kFin);
    if (tcp.Has(TcpFlag::kSyn) && !m_sides[sender].stream.StartsAt(sequence)) return;
    if (!Admit(sender, sequence, !payload.empty() && !closes)) return;

    Side& side = m_sides[sender];
    const uint32_t end = sequence + static_cast<uint32_t>(payload.size());
    if (SequenceBefore(side.nextSequence, end + closes)) side.nextSequence = end + closes;
    m_lastSender = sender;
    if (side.stream.InsertSegment(sequence, payload) == StreamReassembler::Overlap::Differs) ReportOverlap();

    Delivery delivery(*this, sender);
    // The segment confirms that the peer acknowledged bytes which the capture missed. They came before its answer.
    if (m_sides[Opposite(sender)].lastAcknowledgement == sequence) side.stream.Acknowledge(sequence, delivery);
    OnAcknowledgement(sender, tcp);

    if (closes) side.stream.SetEnd(end);
    // Short of memory, bytes that wait for their acknowledgement would be held twice over: here and, soon after, by
    // the session. Without a gap before them, waiting would change nothing but the order against the other side.
    if (side.stream.HasEnd() || Table().Memory().IsTight()) side.stream.DeliverInOrder(delivery);
    if (side.stream.HeldBytes() > kMaxWindow) side.stream.Flush(delivery);
}

void TcpConnection::OnAcknowledgement(Direction sender, const TcpHeader& tcp) {
    Side& side = m_sides[sender];
    Side& peer = m_sides[Opposite(sender)];
    const bool scaled = side.windowScale && peer.windowScale && !tcp.Has(TcpFlag::kSyn);
    side.largestWindow = std::max(side.largestWindow, uint32_t{tcp.window} << (scaled ? *side.windowScale : 0));

    if (!tcp.Has(TcpFlag::kAck)) return;
    side.lastAcknowledgement = tcp.acknowledgement;
    if (!peer.stream.Expects(tcp.acknowledgement, WindowFor(Opposite(sender)))) return;
    Delivery delivery(*this, Opposite(sender));
    peer.stream.Acknowledge(tcp.acknowledgement, delivery);
}

/// Whether a segment with this number belongs to the sender's stream.
bool TcpConnection::Admit(Direction sender, uint32_t sequence, bool carriesData) {
    StreamReassembler& stream = m_sides[sender].stream;
    if (!stream.IsStarted()) StartStream(sender, sequence);
    const uint32_t window = WindowFor(sender);
    if (!stream.IsBeyond(sequence, window)) return !SequenceBefore(sequence + window, stream.Base());

    // When both ends agree that the stream has moved on, the capture missed more than a window of it.
    const std::optional<uint32_t> acknowledged = m_sides[Opposite(sender)].lastAcknowledgement;
    if (!carriesData || !acknowledged || sequence - *acknowledged > window) return false;
    Flush(sender);
    if (SequenceBefore(stream.Base(), *acknowledged)) {
        Reader().OnGap(sender, *acknowledged - stream.Base());
        StartStream(sender, *acknowledged);
    }
    return true;
}

void TcpConnection::StartStream(Direction sender, uint32_t sequence) {
    m_sides[sender].stream.Start(sequence);
    m_sides[sender].nextSequence = sequence;
}

uint32_t TcpConnection::WindowFor(Direction sender) const {
    const Side& receiver = m_sides[Opposite(sender)];
    if (!receiver.sentSyn || !m_sides[sender].sentSyn) return kMaxWindow;
    return std::min(receiver.largestWindow + kWindowSlack, kMaxWindow);
}

bool TcpConnection::IsSupersededBy(const CPacket& packet) const {
    const TcpHeader& tcp = packet.tcp;
    if (m_finished) return tcp.Has(TcpFlag::kSyn) || (!m_blocked && GoesOnAfterEnd(packet));
    if (!tcp.Has(TcpFlag::kSyn | TcpFlag::kAck)) return false;
    const StreamReassembler& stream = m_sides[SenderOf(packet)].stream;
    return stream.IsStarted() && !stream.StartsAt(tcp.sequence + 1);
}

/// New data shows that the end was forged.
bool TcpConnection::GoesOnAfterEnd(const CPacket& packet) const {
    const uint32_t end = packet.tcp.sequence + static_cast<uint32_t>(packet.payload.size());
    return !packet.payload.empty() && SequenceBefore(m_sides[SenderOf(packet)].stream.Base(), end);
}

void TcpConnection::Flush(Direction sender) {
    Delivery delivery(*this, sender);
    m_sides[sender].stream.Flush(delivery);
}

void TcpConnection::Finish() {
    if (std::exchange(m_finished, true)) return;
    Flush(Opposite(m_lastSender));
    Flush(m_lastSender);
    if (m_reader) m_reader->OnConnectionEnded();
    m_reader.reset();
    if (m_established) ++Table().Context().tcpCounters.ended;
    ChargeMemory(sizeof(*this), true);
}

bool TcpConnection::IsAcknowledged(Direction sender) const {
    const std::optional<uint32_t> acknowledged = m_sides[Opposite(sender)].lastAcknowledgement;
    return acknowledged && !SequenceBefore(*acknowledged, m_sides[sender].stream.Base());
}

bool TcpConnection::Lingers() const {
    // What was on its way when the connection was blocked must not match a second time.
    if (m_blocked) return true;
    return !m_aborted && !(IsAcknowledged(Direction::Client) && IsAcknowledged(Direction::Server));
}

Duration TcpConnection::GetTimeout() const {
    return m_reader ? m_reader->GetTimeout() : kShortTimeout;
}

/// An end as the forged frames must play it: at the number that the other end expects next.
TcpPeer TcpConnection::PeerOf(Direction direction) const {
    const PacketSide& end = direction == Direction::Client ? Endpoints().client : Endpoints().server;
    const Side& side = m_sides[direction];
    const uint32_t acknowledged = m_sides[Opposite(direction)].lastAcknowledgement.value_or(0);
    const bool missedSome =
        SequenceBefore(side.nextSequence, acknowledged) && side.stream.Expects(acknowledged, WindowFor(direction));
    return {end.mac, {end.ip, end.port}, !side.stream.IsStarted() || missedSome ? acknowledged : side.nextSequence};
}

bool TcpConnection::BlockConnection(EventId event, std::string_view message) {
    if (m_blocked) return true;
    if (m_media != Media::Ethernet) return false;
    const std::string text = Service().FormatBlockMsg(message);
    m_blocked = Table().Context().blocker.Block({
        .endpoints = Endpoints(),
        .service = Service(),
        .event = event,
        .adapter = m_adapter,
        .frames = BuildTcpBlock(PeerOf(Direction::Client), PeerOf(Direction::Server), text),
    });
    if (!m_blocked) return false;
    m_aborted = true;
    End();
    return true;
}

void TcpConnection::ReportOverlap() const {
    ParserContext& context = Table().Context();
    if (!context.options.IsDetectionOn(ViolationKind::TcpOverlap)) return;
    SecViolRecord record;
    record.kind = ViolationKind::TcpOverlap;
    record.targetIp = Endpoints().server.ip;
    record.targetPort = Endpoints().server.port;
    record.targetStation = Endpoints().server.station;
    record.sourceStation = Endpoints().client.station;
    record.lastTime = static_cast<uint32_t>(Clock::Now());
    context.violations.OnNewViolation(record);
}

}  // namespace ql
