// Follows a news connection. Each article that is posted or read becomes a child.
#pragma once

#include "protocols/line/LineSession.h"

namespace ql {

class CNNTPSession final : public LineSession {
public:
    using LineSession::LineSession;

    Duration GetTimeout() const override { return TimeoutOnceUsed(5min); }

    /// The group that the server has last selected, or nothing.
    const std::string& GetNewsgroup() const { return m_group; }

private:
    void OnCommandLine(std::string_view line) override;
    void OnReplyLine(std::string_view line) override;
    const ConditionMap& GetConditionMap() const override;
    void FillActionPacket(ActionPacket& alert) override { SetSessionType(alert, SessionType::Nntp, true); }

    std::string_view SecretOf(const Words& command);
    void BeginArticle(std::string_view statusLine);
    void BeginPosting();
    void OnStatus(int code);
    bool HasLines(int code) const;

    std::string m_askedGroup;
    std::string m_group;
};

}  // namespace ql
