// One message retrieved by POP3, with its RETR command.
#pragma once

#include "protocols/message/MessageSession.h"

namespace ql {

class CPOPMessageSession final : public MessageSession {
public:
    CPOPMessageSession(CNSession& parent, std::string user, uint64_t sizeLimit);

private:
    const ConditionMap& GetConditionMap() const override;
    void ExtractHeaders(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    const std::string m_user;
};

}  // namespace ql
