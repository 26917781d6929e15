#include "protocols/pop/POPSession.h"

#include <utility>

#include "core/Options.h"
#include "protocols/pop/POPMessageSession.h"

namespace ql {

CPOPSession::CPOPSession(TcpConnection& connection)
    : MailboxSession(connection), m_sizeLimit(Context().options.maxPopFragment) {}

CPOPSession::Answer CPOPSession::AnswerTo(const Words& command) {
    if (command.Is("RETR")) return Answer::Message;
    if (command.Is("CAPA", "TOP")) return Answer::List;
    if (command.Is("LIST", "UIDL", "AUTH", "LANG") && command.rest.empty()) return Answer::List;
    if (command.Is("USER")) return Answer::NameAccepted;
    if (command.Is("PASS", "APOP", "AUTH")) return Answer::LoggedIn;
    return command.Is("STLS") ? Answer::Tls : Answer::Status;
}

void CPOPSession::OnCommandLine(std::string_view line) {
    const Words command(line);
    m_answer = AnswerTo(command);
    StoreCommand(line, ReadCredentials(command));
    AwaitReply(command.first);
}

/// Returns the secret among them.
std::string_view CPOPSession::ReadCredentials(const Words& command) {
    if (command.Is("PASS")) return command.rest;
    if (command.Is("AUTH") && !command.rest.empty()) return GetLogin().BeginSasl(command.rest);
    if (command.Is("USER")) GetLogin().Claim(command.rest);
    if (!command.Is("APOP")) return {};
    const Words name(command.rest);
    GetLogin().Claim(name.first);
    return name.rest;
}

void CPOPSession::OnReplyLine(std::string_view line) {
    const Words reply(line);
    if (IsGreeting()) return StoreReply(line);
    if (reply.Is("+")) {
        SkipTo("AUTH");
        StoreReply(line);
        return PromptSaslResponse();
    }
    const Answer answer = std::exchange(m_answer, Answer::Status);
    const bool success = StartsWithNoCase(reply.first, "+OK");
    if (success && answer == Answer::Message) {
        ExpectDottedBlock(Direction::Server);
        auto child = std::make_unique<CPOPMessageSession>(*this, GetLogin().User(), m_sizeLimit);
        return BeginMessage(std::move(child), LastCommandFragment()).AddText(line);
    }
    StoreReply(line);
    if (success) return OnSuccess(answer);
    if (answer == Answer::NameAccepted || answer == Answer::LoggedIn) {
        GetLogin().End(false);
        NoteRefusal();
    }
    EndExchange();
}

/// The server's first line, unless the capture began in the middle of the connection.
bool CPOPSession::IsGreeting() {
    if (std::exchange(m_serverHasSpoken, true)) return false;
    return IsAwaited("") || IsAwaited("CAPA") || IsAwaited("USER") || IsAwaited("AUTH") || IsAwaited("STLS");
}

void CPOPSession::OnSuccess(Answer answer) {
    if (answer == Answer::List) return ExpectDottedBlock(Direction::Server);
    // The name is checked with the outcome of the login, when an alert can tell the user.
    if (answer == Answer::NameAccepted) return PassTurn();
    if (answer == Answer::LoggedIn) GetLogin().End(true);
    if (answer == Answer::Tls) StopParsing();
    EndExchange();
}

const ConditionMap& CPOPSession::GetConditionMap() const {
    static const ConditionMap map{
        &MailConditionMap(),
        {
            {.condition = Condition::User, .handler = kCall<&CPOPSession::MatchUser>, .marksSession = true},
            {.condition = Condition::LoginFailure, .handler = kCall<&CPOPSession::MatchRefusal>},
        }};
    return map;
}

void CPOPSession::FillActionPacket(ActionPacket& alert) {
    FillMailboxAlert(alert, SessionType::Pop3);
}

}  // namespace ql
