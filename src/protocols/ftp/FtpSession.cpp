#include "protocols/ftp/FtpSession.h"

#include <algorithm>

#include "protocols/line/LineConditions.h"

namespace ql {
namespace {

constexpr int kFirstFinalCode = 200;
constexpr int kServiceReady = 220;
constexpr int kLoggedIn = 230;
constexpr int kSecurityAccepted = 234;
constexpr int kNeedPassword = 331;
constexpr int kNeedAccount = 332;

/// All after the first dot of the path's last component.
std::string_view ExtensionOf(std::string_view path) {
    return SplitOnce(path.substr(path.find_last_of("/\\") + 1), '.').second;
}

/// Whether the argument of PORT begins with four numbers that are not the address.
bool NamesAnotherHost(std::string_view argument, Ipv4Address address) {
    const std::vector<std::string_view> numbers = Split(argument, ",. ");
    const ByteView bytes = BytesOf(address);
    if (numbers.size() < bytes.size()) return false;
    bool differs = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::optional<uint64_t> number = ParseNumber<uint64_t>(numbers[i]);
        if (!number) return false;
        differs |= *number != bytes[i];
    }
    return differs;
}

bool MatchFileCommand(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return AnyCommand(data, range, [&](const Words& command) {
        if (!command.Is("STOR", "STOU", "APPE", "RNFR", "RETR", "DELE", "RNTO")) return false;
        return std::ranges::any_of(params, [&](const CRuleParam& param) {
            return !param.text.empty() && FindKeyword(ExtensionOf(command.rest), param.text, kWholeWordAnyCase);
        });
    });
}

bool MatchSiteCommand(const SessionData& data, FragmentRange range, const RuleParams& /*params*/) {
    return AnyCommand(data, range, [](const Words& command) { return command.Is("SITE") && !command.rest.empty(); });
}

bool MatchClientText(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return data.AnyFragment(range, [&](const CFragment& fragment) {
        return fragment.IsFromClient() && HoldsKeyword(fragment.text, params);
    });
}

bool MatchLoginFailure(const SessionData& data, FragmentRange range, const RuleParams& /*params*/) {
    return data.AnyFragment(range, [](const CFragment& fragment) {
        return !fragment.IsFromClient() && FindKeyword(fragment.text, "530 Login incorrect.", kWholeWordAnyCase);
    });
}

}  // namespace

CFtpSession::CFtpSession(TcpConnection& connection) : LineSession(connection) {
    PostNewSession();
}

void CFtpSession::OnCommandLine(std::string_view line) {
    const Words command(line);
    if (command.Is("USER")) GetLogin().Claim(command.rest);
    StoreCommand(line, command.Is("PASS", "ACCT") ? command.rest : std::string_view());
    AwaitReply(command.first);
}

void CFtpSession::OnReplyLine(std::string_view line) {
    CompleteFragment();
    StoreReply(line);
    const ReplyCode code = ReadReplyCode(line);
    // The lines within a reply may hold anything.
    if (m_openReply != 0 && (code.number != m_openReply || IsBlank(line.front()))) return;
    m_openReply = code.continued ? code.number : 0;
    if (!code.continued) OnReply(code);
}

void CFtpSession::OnReply(ReplyCode code) {
    const bool isGreeting = code.number == kServiceReady && !IsAwaited("REIN") && !IsAwaited("HOST");
    if (isGreeting) return;
    // A transfer is checked as it begins, while a block can still do some good.
    if (code.number != 0 && code.number < kFirstFinalCode) return CheckRules();
    if (IsAwaited("USER") || IsAwaited("PASS") || IsAwaited("ACCT")) return OnLoginReply(code);
    if (code.number == kSecurityAccepted && IsAwaited("AUTH")) StopParsing();
    EndExchange();
}

void CFtpSession::OnLoginReply(ReplyCode code) {
    // A login is checked as a whole, when an alert can tell the user.
    if (code.number == kNeedPassword || code.number == kNeedAccount) return PassTurn();
    GetLogin().End(code.number == kLoggedIn);
    if (code.number == kLoggedIn) SetFragmentKind(FragmentKind::Other);
    EndExchange();
}

const ConditionMap& CFtpSession::GetConditionMap() const {
    static const ConditionMap map{
        &CTcpSession::GetConditionMap(),
        {
            {.condition = Condition::User, .handler = kCall<&CFtpSession::MatchUser>},
            {.condition = Condition::File, .handler = kSearch<MatchFileCommand>, .marksSession = true},
            {.condition = Condition::ForeignPort,
             .handler = kCall<&CFtpSession::MatchForeignPort>,
             .marksSession = true},
            {.condition = Condition::SiteCommand, .handler = kSearch<MatchSiteCommand>, .marksSession = true},
            {.condition = Condition::Text, .handler = kSearch<MatchClientText>},
            {.condition = Condition::LoginFailure, .handler = kSearch<MatchLoginFailure>, .marksSession = true},
        }};
    return map;
}

bool CFtpSession::MatchForeignPort(CRulePacket& packet, const RuleParams& /*params*/) {
    return AnyCommand(Data(), packet.range, [this](const Words& command) {
        return command.Is("PORT") && NamesAnotherHost(command.rest, Endpoints().client.ip);
    });
}

void CFtpSession::FillRulePacket(CRulePacket& packet) {
    packet.user = UserId(kUnknownUser);
}

void CFtpSession::FillActionPacket(ActionPacket& alert) {
    SetSessionType(alert, SessionType::Ftp);
}

}  // namespace ql
