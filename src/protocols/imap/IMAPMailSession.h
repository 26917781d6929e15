// One message fetched by IMAP, without any of the dialogue.
#pragma once

#include "protocols/message/MessageSession.h"

namespace ql {

class CIMAPMailSession final : public MessageSession {
public:
    CIMAPMailSession(CNSession& parent, std::string user);

private:
    void ExtractHeaders(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    const std::string m_user;
};

}  // namespace ql
