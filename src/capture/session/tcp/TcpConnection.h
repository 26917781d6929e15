// Follows one TCP connection: its handshake, the windows, both streams and its end. It hands each side's bytes to a
// reader as the other side acknowledges them, and ignores what the peers themselves would ignore.
#pragma once

#include "capture/session/Flow.h"
#include "capture/session/tcp/ConnectionBlocker.h"
#include "capture/session/tcp/StreamReassembler.h"
#include "capture/session/tcp/TcpReader.h"

#include <functional>
#include <optional>

namespace ql {

class TcpConnection final : public Flow {
public:
    using ReaderFactory = std::function<std::unique_ptr<TcpReader>(TcpConnection&)>;

    /// The factory must outlive the connection.
    TcpConnection(SessionTable& table, const CPacket& first, const ReaderFactory& createReader);

    /// Sends the client the message in the form of its protocol, resets both ends and ends the flow.
    /// False, and the flow goes on, when nothing could be sent.
    bool BlockConnection(EventId event, std::string_view message);

    void OnPacket(const CPacket& packet) override;
    bool IsSupersededBy(const CPacket& packet) const override;
    void Finish() override;
    bool Lingers() const override;
    Duration GetTimeout() const override;

private:
    /// What one end has sent and said.
    struct Side {
        StreamReassembler stream;
        uint32_t nextSequence = 0;  ///< behind its furthest segment; SYN and FIN count
        std::optional<uint32_t> lastAcknowledgement;
        bool sentSyn = false;
        std::optional<uint8_t> windowScale;
        uint32_t largestWindow = 0;
    };
    class Delivery;

    TcpReader& Reader();
    void OnSyn(Direction sender, const TcpHeader& tcp);
    void OnEstablished();
    void OnReset(Direction sender, const TcpHeader& tcp);
    void UpdateTcpWindows(Direction sender, const TcpHeader& tcp, ByteView payload);
    void OnAcknowledgement(Direction sender, const TcpHeader& tcp);
    bool Admit(Direction sender, uint32_t sequence, bool carriesData);
    void StartStream(Direction sender, uint32_t sequence);
    void Flush(Direction sender);

    uint32_t WindowFor(Direction sender) const;
    bool IsAcknowledged(Direction sender) const;
    bool GoesOnAfterEnd(const CPacket& packet) const;
    TcpPeer PeerOf(Direction direction) const;
    void ReportOverlap() const;

    PerDirection<Side> m_sides;
    Direction m_lastSender = Direction::Client;
    uint8_t m_adapter;
    Media m_media;
    bool m_established = false;
    bool m_aborted = false;  ///< reset, or blocked here or by the driver
    bool m_blocked = false;
    bool m_finished = false;
    const ReaderFactory& m_createReader;
    std::unique_ptr<TcpReader> m_reader;  ///< none while only SYNs were seen, which keeps a SYN flood cheap
};

}  // namespace ql
