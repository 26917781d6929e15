// Follows an IMAP connection. Each message that a response carries as a literal becomes a child.
#pragma once

#include "protocols/line/MailboxSession.h"

namespace ql {

class CIMAPSession final : public MailboxSession {
public:
    using MailboxSession::MailboxSession;

    Duration GetTimeout() const override { return 30min; }

private:
    enum class Verb { Other, Login, Authenticate, Idle, Scramble };
    /// The argument of LOGIN that comes next.
    enum class LoginPart { Name, NameLiteral, Password };

    static Verb VerbOf(const Words& command);

    void OnCommandLine(std::string_view line) override;
    void OnReplyLine(std::string_view line) override;
    void OnLineEnd(Direction direction, std::string_view ending) override;
    bool IsSecretBlock(std::string_view bytes) override;
    void OnServerBlockEnd() override {}
    const ConditionMap& GetConditionMap() const override;
    void FillActionPacket(ActionPacket& alert) override;

    void BeginCommand(std::string_view line);
    std::string_view ReadLoginArguments(std::string_view arguments);
    void OnGoAhead();
    void OnCompletion(std::string_view line);
    void BeginClientLiteral(uint64_t size);
    void OnResponseLineEnd(std::string_view ending);
    bool MatchLoginName(CRulePacket& packet, const RuleParams& params);

    Verb m_verb = Verb::Other;
    LoginPart m_loginPart = LoginPart::Name;
    std::string m_literalName;
    std::optional<uint64_t> m_offeredLiteral;  ///< the client waits for leave to send it
    bool m_commandGoesOn = false;              ///< the client's next line belongs to its last command
    bool m_inDataResponse = false;             ///< the server is in a response that can have literals
};

}  // namespace ql
