// Follows an SMTP connection. Each transaction, from MAIL to the end of its message, becomes a child.
#pragma once

#include "protocols/line/LineSession.h"

namespace ql {

class CSMTPSession final : public LineSession {
public:
    explicit CSMTPSession(TcpConnection& connection);

private:
    void OnCommandLine(std::string_view line) override;
    void OnReplyLine(std::string_view line) override;
    const ConditionMap& GetConditionMap() const override { return MailConditionMap(); }
    void FillActionPacket(ActionPacket& alert) override { SetSessionType(alert, SessionType::Smtp, true); }

    void BeginTransaction(std::string_view argument);
    void EndTransaction();
    void BeginData();
    void OnFinalReply(ReplyCode code);

    const uint64_t m_sizeLimit;
    /// The MAIL command. What is stored from there on waits, unchecked, for the message.
    std::optional<FragmentNumber> m_transaction;
    std::string m_offeredSender;
    std::string m_sender;  ///< the one that the server has accepted
};

}  // namespace ql
