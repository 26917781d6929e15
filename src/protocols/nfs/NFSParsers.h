// The parsers of the file-sharing services. They decode nothing; they keep this heavy traffic off the threads of the
// default parsers, and check it in larger blocks.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "capture/session/udp/UdpParser.h"

namespace ql {

class CNFSTcpParser final : public CTcpParser {
public:
    explicit CNFSTcpParser(ParserContext& context);
};

class CNFSUdpParser final : public CUdpParser {
public:
    explicit CNFSUdpParser(ParserContext& context);
};

}  // namespace ql
