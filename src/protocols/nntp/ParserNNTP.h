// The parser of the news services.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/nntp/NNTPSession.h"

namespace ql {

class CParserNNTP final : public CTcpParser {
public:
    explicit CParserNNTP(ParserContext& context)
        : CTcpParser(context, ParserId::Nntp, "NNTP parser", CreateSession<CNNTPSession>) {}
};

}  // namespace ql
