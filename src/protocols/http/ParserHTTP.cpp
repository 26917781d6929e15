#include "protocols/http/ParserHTTP.h"

#include "protocols/http/HttpConnection.h"

namespace ql {

CParserHTTP::CParserHTTP(ParserContext& context, HttpContext web, size_t workers)
    : CTcpParser(
          context, ParserId::Http, "HTTP parser",
          [web](TcpConnection& connection) { return std::make_unique<HttpConnection>(connection, web); }, workers) {}

}  // namespace ql
