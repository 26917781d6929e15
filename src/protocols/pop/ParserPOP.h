// The parser of the services that hand out mail by POP3.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/pop/POPSession.h"

namespace ql {

class CParserPOP final : public CTcpParser {
public:
    explicit CParserPOP(ParserContext& context)
        : CTcpParser(context, ParserId::Pop, "POP parser", CreateSession<CPOPSession>) {}
};

}  // namespace ql
