// Follows a POP3 connection. Each message retrieved with RETR becomes a child.
#pragma once

#include "protocols/line/MailboxSession.h"

namespace ql {

class CPOPSession final : public MailboxSession {
public:
    explicit CPOPSession(TcpConnection& connection);

    Duration GetTimeout() const override { return TimeoutOnceUsed(60s); }

private:
    /// What a command is answered with when it succeeds.
    enum class Answer { Status, List, Message, NameAccepted, LoggedIn, Tls };

    static Answer AnswerTo(const Words& command);

    void OnCommandLine(std::string_view line) override;
    void OnReplyLine(std::string_view line) override;
    const ConditionMap& GetConditionMap() const override;
    void FillActionPacket(ActionPacket& alert) override;

    std::string_view ReadCredentials(const Words& command);
    bool IsGreeting();
    void OnSuccess(Answer answer);

    const uint64_t m_sizeLimit;
    Answer m_answer = Answer::Status;
    bool m_serverHasSpoken = false;
};

}  // namespace ql
