// The parser of terminal sessions.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/telnet/TelnetSession.h"

namespace ql {

class CParserTELNET final : public CTcpParser {
public:
    explicit CParserTELNET(ParserContext& context)
        : CTcpParser(context, ParserId::Telnet, "Telnet parser", CreateSession<CTelnetSession>) {}
};

}  // namespace ql
