#include "capture/session/tcp/TcpParser.h"

namespace ql {
namespace {

/// A connection is taken up with a SYN or with data, and never with its end.
bool OpensConnection(const CPacket& packet) {
    const TcpHeader& tcp = packet.tcp;
    if (packet.driverMatch || tcp.Has(TcpFlag::kFin) || tcp.Has(TcpFlag::kRst)) return false;
    return tcp.Has(TcpFlag::kSyn) || !packet.payload.empty();
}

}  // namespace

CTcpParser::CTcpParser(ParserContext& context, ParserId id, std::string name,
                       TcpConnection::ReaderFactory createSession, size_t workers)
    : CParser(
          context, id, std::move(name), IpProtocol::Tcp,
          [create = std::move(createSession)](SessionTable& table, const CPacket& packet) -> std::unique_ptr<Flow> {
              if (!OpensConnection(packet)) return nullptr;
              return std::make_unique<TcpConnection>(table, packet, create);
          },
          workers) {}

}  // namespace ql
