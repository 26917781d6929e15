// The parser of web traffic. It makes a session of each request and its reply. Its sessions share nothing, so it may
// spread its connections over several workers.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/http/HttpContext.h"

namespace ql {

class CParserHTTP final : public CTcpParser {
public:
    CParserHTTP(ParserContext& context, HttpContext web, size_t workers = 1);
};

}  // namespace ql
