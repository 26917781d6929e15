// One news article, posted or read, with its command.
#pragma once

#include "protocols/message/MessageSession.h"

namespace ql {

class CNNTPPostSession final : public MessageSession {
public:
    explicit CNNTPPostSession(CNSession& parent) : MessageSession(parent, Direction::Client) {}

private:
    const ConditionMap& GetConditionMap() const override;
    void ExtractHeaders(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    bool MatchNewsgroups(CRulePacket& packet, const RuleParams& params);
};

class CNNTPArticleSession final : public MessageSession {
public:
    /// The group is the one that the reader had selected, or nothing.
    CNNTPArticleSession(CNSession& parent, std::string_view group);

private:
    uint32_t GetSessionType() const override { return SessionTypeMask::kArticleRead; }
    const ConditionMap& GetConditionMap() const override;
    void ExtractHeaders(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;

    bool MatchNewsgroup(CRulePacket& packet, const RuleParams& params);

    const std::string m_group;
};

}  // namespace ql
