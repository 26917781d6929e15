// Follows the control connection of FTP. Every line is a fragment of its own.
#pragma once

#include "protocols/line/LineSession.h"

namespace ql {

class CFtpSession final : public LineSession {
public:
    explicit CFtpSession(TcpConnection& connection);

private:
    void OnCommandLine(std::string_view line) override;
    void OnReplyLine(std::string_view line) override;
    const ConditionMap& GetConditionMap() const override;
    void FillRulePacket(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    void OnReply(ReplyCode code);
    void OnLoginReply(ReplyCode code);
    bool MatchForeignPort(CRulePacket& packet, const RuleParams& params);

    int m_openReply = 0;  ///< the code of a reply of several lines, until its last
};

}  // namespace ql
