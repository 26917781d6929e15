// One message sent by SMTP, with the commands and replies of its transaction.
#pragma once

#include "protocols/message/MessageSession.h"

namespace ql {

class CSMTPMessageSession final : public MessageSession {
public:
    /// The sender is that of the MAIL command; empty when that was not seen.
    CSMTPMessageSession(CNSession& parent, std::string envelopeSender, uint64_t sizeLimit);

private:
    const ConditionMap& GetConditionMap() const override;
    void ExtractHeaders(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    bool MatchForgedSender(CRulePacket& packet, const RuleParams& params);
    bool MatchEnvelopePhrase(CRulePacket& packet, const RuleParams& params);
    bool MatchSize(CRulePacket& packet, const RuleParams& params);

    const std::string m_envelopeSender;
};

}  // namespace ql
