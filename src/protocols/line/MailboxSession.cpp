#include "protocols/line/MailboxSession.h"

#include "actions/ActionPacket.h"

namespace ql {

bool MailboxSession::MatchRefusal(CRulePacket& packet, const RuleParams& /*params*/) {
    return m_refusal && *m_refusal >= packet.range.first;
}

void MailboxSession::FillMailboxAlert(ActionPacket& alert, SessionType type) {
    SetSessionType(alert, type, true);
    alert.userId = alert.recipientId;
    alert.record.recipient = 0;
}

}  // namespace ql
