// The parser of FTP's control connections.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/ftp/FtpSession.h"

namespace ql {

class CParserFTP final : public CTcpParser {
public:
    explicit CParserFTP(ParserContext& context)
        : CTcpParser(context, ParserId::Ftp, "FTP parser", CreateSession<CFtpSession>) {}
};

}  // namespace ql
