// The parser of the services that send mail.
#pragma once

#include "capture/session/tcp/TcpParser.h"
#include "protocols/smtp/SMTPSession.h"

namespace ql {

class CParserSMTP final : public CTcpParser {
public:
    explicit CParserSMTP(ParserContext& context)
        : CTcpParser(context, ParserId::Smtp, "SMTP parser", CreateSession<CSMTPSession>) {}
};

}  // namespace ql
