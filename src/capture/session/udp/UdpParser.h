// The parser of a UDP protocol: one session for the datagrams between a client's port and a server's.
#pragma once

#include "capture/session/Parser.h"
#include "capture/session/udp/UdpSession.h"

namespace ql {

class CUdpParser : public CParser {
public:
    using SessionFactory = std::function<std::unique_ptr<CUdpSession>(Flow&)>;

    /// `createSession` runs on the parser's thread and owns whatever the sessions share.
    CUdpParser(ParserContext& context, ParserId id, std::string name, SessionFactory createSession);

    template <class Session>
    static std::unique_ptr<CUdpSession> CreateSession(Flow& flow) {
        return std::make_unique<Session>(flow);
    }
};

}  // namespace ql
