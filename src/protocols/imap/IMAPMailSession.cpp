#include "protocols/imap/IMAPMailSession.h"

#include "actions/ActionPacket.h"

namespace ql {

CIMAPMailSession::CIMAPMailSession(CNSession& parent, std::string user)
    : MessageSession(parent, Direction::Server), m_user(std::move(user)) {}

void CIMAPMailSession::ExtractHeaders(CRulePacket& packet) {
    packet.recipient = NameId(m_user, kUnknownRecipient);
}

void CIMAPMailSession::FillActionPacket(ActionPacket& alert) {
    FillMessageAlert(alert, SessionType::Imap);
    alert.contentKind = ContentKind::ImapMail;
    alert.userId = alert.recipientId;
}

}  // namespace ql
