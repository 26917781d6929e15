#include "protocols/nntp/NNTPSession.h"

#include <algorithm>

#include "protocols/line/LineConditions.h"
#include "protocols/nntp/NNTPMessageSessions.h"

namespace ql {
namespace {

constexpr size_t kMaxGroupName = 497;  // the longest argument that the protocol allows

constexpr int kPostingAllowed = 200;
constexpr int kPostingProhibited = 201;
constexpr int kCompressionActive = 206;
constexpr int kGroupSelected = 211;
constexpr int kArticleFollows = 220;
constexpr int kSendOfferedArticle = 335;
constexpr int kSendPosting = 340;
constexpr int kContinueWithTls = 382;
constexpr int kChallenge = 383;

/// Help, capabilities, lists, a header, a body, overviews, fields, new articles, new groups and group titles.
constexpr int kCodesWithLines[] = {100, 101, 215, 221, 222, 224, 225, 230, 231, 282};

bool MatchGroup(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return AnyCommand(data, range, [&](const Words& command) {
        return command.Is("GROUP", "LISTGROUP") && std::ranges::any_of(params, [&](const CRuleParam& param) {
                   return param.pattern.Matches(command.rest);
               });
    });
}

}  // namespace

void CNNTPSession::OnCommandLine(std::string_view line) {
    const Words command(line);
    SetFragmentKind(command.Is("POST", "ARTICLE") ? FragmentKind::Other : FragmentKind::Data);
    StoreCommand(line, SecretOf(command));
    if (command.first.empty()) return;  // servers pass over an empty line
    AwaitReply(command.first);
    if (command.Is("GROUP", "LISTGROUP")) m_askedGroup = Words(command.rest).first.substr(0, kMaxGroupName);
    if (command.Is("TAKETHIS")) ExpectDottedBlock(Direction::Client);
}

std::string_view CNNTPSession::SecretOf(const Words& command) {
    if (!command.Is("AUTHINFO")) return {};
    const Words method(command.rest);
    if (method.Is("SASL")) return GetLogin().BeginSasl(method.rest);
    return method.Is("USER") ? std::string_view() : method.rest;
}

void CNNTPSession::OnReplyLine(std::string_view line) {
    const int code = ReadReplyCode(line).number;
    if (code == kArticleFollows) return BeginArticle(line);
    if (code == kSendPosting) SkipTo("POST");
    if (code == kChallenge) SkipTo("AUTHINFO");
    StoreReply(line);
    if (code == kSendPosting) return BeginPosting();
    if (code == kSendOfferedArticle) return ExpectDottedBlock(Direction::Client);
    if (code == kChallenge) return PromptSaslResponse();
    const bool isGreeting = (code == kPostingAllowed || code == kPostingProhibited) && !IsAwaited("MODE");
    if (!isGreeting) OnStatus(code);
}

void CNNTPSession::BeginArticle(std::string_view statusLine) {
    SkipTo("ARTICLE");
    const FragmentNumber first = IsAwaited("ARTICLE") ? LastCommandFragment() : Data().All().end;
    ExpectDottedBlock(Direction::Server);
    BeginMessage(std::make_unique<CNNTPArticleSession>(*this, GetNewsgroup()), first).AddText(statusLine);
}

void CNNTPSession::BeginPosting() {
    ExpectDottedBlock(Direction::Client);
    BeginMessage(std::make_unique<CNNTPPostSession>(*this), LastCommandFragment());
    SetFragmentKind(FragmentKind::Data);
}

void CNNTPSession::OnStatus(int code) {
    GetLogin().End(false);
    if (code == kGroupSelected && !m_askedGroup.empty()) m_group = m_askedGroup;
    if (HasLines(code)) return ExpectDottedBlock(Direction::Server);
    if (code == kContinueWithTls || code == kCompressionActive) StopParsing();
    EndExchange();
}

bool CNNTPSession::HasLines(int code) const {
    return code == kGroupSelected ? IsAwaited("LISTGROUP") : std::ranges::count(kCodesWithLines, code) > 0;
}

const ConditionMap& CNNTPSession::GetConditionMap() const {
    static const ConditionMap map{
        &MailConditionMap(), {{.condition = Condition::Group, .handler = kSearch<MatchGroup>, .marksSession = true}}};
    return map;
}

}  // namespace ql
