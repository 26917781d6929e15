#include "protocols/generic/DefaultParsers.h"

namespace ql {

CDefaultTcpSession::CDefaultTcpSession(TcpConnection& connection) : CTcpSession(connection) {
    PostNewSession();
}

void CDefaultTcpSession::Update(Direction direction, std::string_view bytes) {
    Store(direction, bytes);
    SendBlockToRules();
}

CDefaultUdpSession::CDefaultUdpSession(Flow& flow) : CUdpSession(flow) {
    PostNewSession();
}

CDefaultTcpParser::CDefaultTcpParser(ParserContext& context)
    : CTcpParser(context, ParserId::DefaultTcp, "Default TCP parser", CreateSession<CDefaultTcpSession>) {}

CDefaultUdpParser::CDefaultUdpParser(ParserContext& context)
    : CUdpParser(context, ParserId::DefaultUdp, "Default UDP parser", CreateSession<CDefaultUdpSession>) {}

}  // namespace ql
