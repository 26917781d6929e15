#include "protocols/telnet/TelnetSession.h"

#include "capture/session/content/ContentConditions.h"
#include "core/Ascii.h"
#include "store/tables/TextTable.h"

#include <algorithm>

namespace ql {
namespace {

/// A line that grows longer, with the output in between, is no command; the closing check searches it.
constexpr uint64_t kMaxCommandSpan = 1024;

/// Hours, minutes and seconds, a byte each.
Seconds UnpackTime(uint32_t packed) {
    return Seconds{(packed >> 16) & 0xFF} * 3600 + ((packed >> 8) & 0xFF) * 60 + (packed & 0xFF);
}

}  // namespace

CTelnetSession::CTelnetSession(TcpConnection& connection) : CTcpSession(connection) {
    PostNewSession();
}

void CTelnetSession::Update(Direction direction, std::string_view bytes) {
    std::string text = m_commands[direction].StripCommands(bytes);
    if (text.empty()) return;
    if (!m_inLine || Data().TotalBytes() - m_bytesBeforeLine > kMaxCommandSpan) MarkLineStart();
    if (direction == Direction::Client) return OnTyped(std::move(text));
    StoreOutput(m_echo.RemoveEcho(text));
    SendBlockToRules();
}

void CTelnetSession::OnGap(Direction direction, uint64_t length) {
    // The end of a command may be among what is missing.
    m_commands[direction] = {};
    CTcpSession::OnGap(direction, length);
}

void CTelnetSession::OnTyped(std::string keys) {
    m_echo.OnTyped(keys);
    m_login.OnTyped(keys);
    Store(Direction::Client, keys);
    SendBlockToRules();
    m_inLine = keys.back() != '\r' && keys.back() != '\n' && keys.back() != '\0';
}

void CTelnetSession::StoreOutput(std::string_view output) {
    m_login.OnOutput(output);
    Store(Direction::Server, output);
}

void CTelnetSession::MarkLineStart() {
    m_lineStart = Data().InMemory().CompletedEnd();
    m_bytesBeforeLine = Data().TotalBytes();
}

void CTelnetSession::FillRulePacket(CRulePacket& packet) {
    packet.user = Context().userNames.GetId(m_login.Name().empty() ? kUnknownUser : m_login.Name());
}

void CTelnetSession::FillActionPacket(ActionPacket& alert) {
    SetSessionType(alert, SessionType::Telnet);
}

const ConditionMap& CTelnetSession::GetConditionMap() const {
    static const ConditionMap map{&CTcpSession::GetConditionMap(),
                                  {
                                      {Condition::Duration, kCall<&CTelnetSession::MatchDuration>},
                                      {Condition::LoginFailure, kCall<&CTelnetSession::MatchLoginFailure>},
                                      {Condition::User, kCall<&CTelnetSession::MatchUser>},
                                      {Condition::ServerText, kCall<&CTelnetSession::MatchServerText>},
                                  }};
    return map;
}

bool CTelnetSession::MatchDuration(CRulePacket& packet, const RuleParams& params) {
    if (!packet.IsClosing() || params.empty()) return false;
    const Seconds duration = GetEndTime() - GetStartTime();
    const uint32_t shortest = params.front().number1;
    const uint32_t longest = params.front().number2;
    return (shortest != 0 && duration < UnpackTime(shortest)) || (longest != 0 && duration > UnpackTime(longest));
}

bool CTelnetSession::MatchLoginFailure(CRulePacket& /*packet*/, const RuleParams& /*params*/) {
    return m_login.HasFailed();
}

bool CTelnetSession::MatchUser(CRulePacket& /*packet*/, const RuleParams& params) {
    const std::string& name = m_login.Name();
    return !name.empty() && std::ranges::any_of(params, [&name](const CRuleParam& param) {
        return param.TextOptions().ignoreCase ? StartsWithNoCase(name, param.text) : name.starts_with(param.text);
    });
}

bool CTelnetSession::MatchServerText(CRulePacket& packet, const RuleParams& params) {
    const FragmentRange range{packet.IsClosing() ? 0 : std::min(m_lineStart, packet.range.first), packet.range.end};
    return std::ranges::any_of(params,
                               [&](const CRuleParam& param) { return MatchAllWords(Data(), range, param.text); });
}

}  // namespace ql
