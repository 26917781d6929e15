#include "protocols/pop/POPMessageSession.h"

#include "actions/ActionPacket.h"

namespace ql {

CPOPMessageSession::CPOPMessageSession(CNSession& parent, std::string user, uint64_t sizeLimit)
    : MessageSession(parent, Direction::Server, sizeLimit), m_user(std::move(user)) {}

const ConditionMap& CPOPMessageSession::GetConditionMap() const {
    static const ConditionMap map{&MessageSession::GetConditionMap(),
                                  {{Condition::Encrypted, kCall<&CPOPMessageSession::MatchEncrypted>}}};
    return map;
}

void CPOPMessageSession::ExtractHeaders(CRulePacket& packet) {
    packet.user = NameId(Field("From:"), kUnknownSender);
    packet.recipient = NameId(m_user, kUnknownRecipient);
}

void CPOPMessageSession::FillActionPacket(ActionPacket& alert) {
    FillMessageAlert(alert, SessionType::Pop3);
    alert.contentKind = ContentKind::MailMessage;
    alert.senderId = alert.userId;
    alert.userId = alert.recipientId;
}

}  // namespace ql
