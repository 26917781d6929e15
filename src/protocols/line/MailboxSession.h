// What the protocols that fetch mail have in common: their user is the recipient, and a login can be refused.
#pragma once

#include "protocols/line/LineSession.h"

namespace ql {

class MailboxSession : public LineSession {
public:
    using LineSession::LineSession;

protected:
    /// The reply that has just been stored is a refusal.
    void NoteRefusal() { m_refusal = Data().All().end - 1; }
    bool MatchRefusal(CRulePacket& packet, const RuleParams& params);

    void FillRulePacket(CRulePacket& packet) override { packet.recipient = UserId(kUnknownRecipient); }
    static void FillMailboxAlert(ActionPacket& alert, SessionType type);

private:
    std::optional<FragmentNumber> m_refusal;
};

}  // namespace ql
