#include "capture/session/udp/UdpParser.h"

namespace ql {
namespace {

class UdpExchange final : public Flow {
public:
    UdpExchange(SessionTable& table, const CPacket& first, const CUdpParser::SessionFactory& createSession)
        : Flow(table, first), m_session(createSession(*this)) {}

    void OnPacket(const CPacket& packet) override {
        const Direction sender = packet.fromClient ? Direction::Client : Direction::Server;
        if (!packet.payload.empty()) m_session->Update(sender, AsText(packet.payload));
        if (++m_packets >= m_session->GetMaxPackets()) End();
    }

    void Finish() override { m_session->CloseData(); }
    Duration GetTimeout() const override { return kShortTimeout; }

private:
    const std::unique_ptr<CUdpSession> m_session;
    size_t m_packets = 0;
};

}  // namespace

CUdpParser::CUdpParser(ParserContext& context, ParserId id, std::string name, SessionFactory createSession)
    : CParser(context, id, std::move(name), IpProtocol::Udp,
              [create = std::move(createSession)](SessionTable& table, const CPacket& packet) -> std::unique_ptr<Flow> {
                  return std::make_unique<UdpExchange>(table, packet, create);
              }) {}

}  // namespace ql
