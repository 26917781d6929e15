// A terminal session. It stores what the user typed and what the host printed, without the protocol's commands, the
// echo and the passwords, and checks the rules after every delivery.
#pragma once

#include "capture/session/tcp/TcpSession.h"
#include "protocols/telnet/TelnetCommands.h"
#include "protocols/telnet/TelnetEcho.h"
#include "protocols/telnet/TelnetLogin.h"

namespace ql {

class CTelnetSession final : public CTcpSession {
public:
    explicit CTelnetSession(TcpConnection& connection);

    void Update(Direction direction, std::string_view bytes) override;
    void OnGap(Direction direction, uint64_t length) override;

protected:
    const ConditionMap& GetConditionMap() const override;
    void FillRulePacket(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;
    void OnClose() override { StoreOutput(m_echo.Release()); }
    void ShowSession() override { PostDataDump(); }

private:
    void OnTyped(std::string keys);
    void StoreOutput(std::string_view output);
    void MarkLineStart();

    bool MatchDuration(CRulePacket& packet, const RuleParams& params);
    bool MatchLoginFailure(CRulePacket& packet, const RuleParams& params);
    bool MatchUser(CRulePacket& packet, const RuleParams& params);
    bool MatchServerText(CRulePacket& packet, const RuleParams& params);

    PerDirection<TelnetCommandFilter> m_commands;
    TelnetEchoFilter m_echo;
    TelnetLogin m_login;

    /// A command comes key by key, so its words are searched from the start of its line.
    FragmentNumber m_lineStart = 0;
    uint64_t m_bytesBeforeLine = 0;
    bool m_inLine = false;
};

}  // namespace ql
