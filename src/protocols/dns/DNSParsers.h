// The name-service parsers: they learn the names of stations from the answers that pass, and offer the condition
// "a query of type ANY".
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "capture/session/udp/UdpParser.h"
#include "protocols/dns/DnsQueries.h"

namespace ql {

class CDNSTcpParser final : public CTcpParser {
public:
    CDNSTcpParser(ParserContext& context, DnsQueries::AnswerHandler onAnswer);
};

class CDNSUdpParser final : public CUdpParser {
public:
    CDNSUdpParser(ParserContext& context, DnsQueries::AnswerHandler onAnswer);
};

}  // namespace ql
