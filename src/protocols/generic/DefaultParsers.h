// The parsers of every service that has none of its own. Their sessions keep the data as it comes.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "capture/session/tcp/TcpSession.h"
#include "capture/session/udp/UdpParser.h"

namespace ql {

/// Checks the rules after every delivery, so that a match blocks at once.
class CDefaultTcpSession : public CTcpSession {
public:
    explicit CDefaultTcpSession(TcpConnection& connection);

    void Update(Direction direction, std::string_view bytes) override;

protected:
    void ShowSession() override { PostDataDump(); }
};

class CDefaultUdpSession : public CUdpSession {
public:
    explicit CDefaultUdpSession(Flow& flow);

protected:
    void ShowSession() override { PostDataDump(); }
};

class CDefaultTcpParser final : public CTcpParser {
public:
    explicit CDefaultTcpParser(ParserContext& context);
};

class CDefaultUdpParser final : public CUdpParser {
public:
    explicit CDefaultUdpParser(ParserContext& context);
};

}  // namespace ql
