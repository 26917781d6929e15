// The parser of a TCP protocol. A protocol's parser only names itself and says what reads a connection:
//
//     CParserFTP(ParserContext& context) : CTcpParser(context, ParserId::Ftp, "FTP parser", CreateSession<CFtpSession>)
//     {}
#pragma once

#include "capture/session/Parser.h"
#include "capture/session/tcp/TcpConnection.h"

namespace ql {

class CTcpParser : public CParser {
public:
    /// `createSession` runs on the parser's threads and owns whatever the sessions share.
    CTcpParser(ParserContext& context, ParserId id, std::string name, TcpConnection::ReaderFactory createSession,
               size_t workers = 1);

    template <class Reader>
    static std::unique_ptr<TcpReader> CreateSession(TcpConnection& connection) {
        return std::make_unique<Reader>(connection);
    }
};

}  // namespace ql
