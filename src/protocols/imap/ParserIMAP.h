// The parser of the services that hand out mail by IMAP.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/imap/IMAPSession.h"

namespace ql {

class CParserIMAP final : public CTcpParser {
public:
    explicit CParserIMAP(ParserContext& context)
        : CTcpParser(context, ParserId::Imap, "IMAP parser", CreateSession<CIMAPSession>) {}
};

}  // namespace ql
