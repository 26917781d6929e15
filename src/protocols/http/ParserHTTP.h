// The parser of web traffic. It makes a session of each request and its reply.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/http/HttpContext.h"

namespace ql {

class CParserHTTP final : public CTcpParser {
public:
    CParserHTTP(ParserContext& context, HttpContext web);
};

}  // namespace ql
