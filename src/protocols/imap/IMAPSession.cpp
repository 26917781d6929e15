#include "protocols/imap/IMAPSession.h"

#include <utility>

#include "protocols/imap/IMAPMailSession.h"
#include "protocols/imap/ImapSyntax.h"
#include "protocols/line/LineConditions.h"

namespace ql {

CIMAPSession::Verb CIMAPSession::VerbOf(const Words& command) {
    if (command.Is("LOGIN")) return Verb::Login;
    if (command.Is("AUTHENTICATE")) return Verb::Authenticate;
    if (command.Is("IDLE")) return Verb::Idle;
    return command.Is("STARTTLS", "COMPRESS") ? Verb::Scramble : Verb::Other;
}

void CIMAPSession::OnCommandLine(std::string_view line) {
    m_offeredLiteral.reset();
    if (!std::exchange(m_commandGoesOn, false)) return BeginCommand(line);
    StoreCommand(line, m_verb == Verb::Login ? ReadLoginArguments(Trim(line)) : std::string_view());
    AwaitReply();
}

void CIMAPSession::BeginCommand(std::string_view line) {
    const Words tag(line);
    // Someone who types may forget the tag; the password is a secret all the same.
    const Words command(VerbOf(tag) == Verb::Login && VerbOf(Words(tag.rest)) != Verb::Login ? line : tag.rest);
    m_verb = VerbOf(command);
    m_loginPart = LoginPart::Name;
    std::string_view secret;
    if (m_verb == Verb::Login) secret = ReadLoginArguments(command.rest);
    if (m_verb == Verb::Authenticate) secret = GetLogin().BeginSasl(command.rest);
    StoreCommand(line, secret);
    AwaitReply(tag.first);
}

/// Reads as much of them as one line has, and returns the secret in it.
std::string_view CIMAPSession::ReadLoginArguments(std::string_view arguments) {
    const std::optional<ImapLiteral> literal = FindImapLiteral(arguments);
    if (literal) arguments = TrimRight(literal->before);
    const LoginPart part = std::exchange(m_loginPart, LoginPart::Password);
    if (part == LoginPart::NameLiteral) GetLogin().Claim(std::exchange(m_literalName, {}));
    if (part != LoginPart::Name) return arguments;
    if (literal && arguments.empty()) m_loginPart = LoginPart::NameLiteral;

    std::string_view password = arguments;
    const std::string name = TakeImapString(password);
    GetLogin().Claim(name);
    return name.empty() ? arguments : password;
}

bool CIMAPSession::IsSecretBlock(std::string_view bytes) {
    if (m_verb != Verb::Login) return false;
    if (m_loginPart != LoginPart::NameLiteral) return true;
    m_literalName += bytes.substr(0, Login::kMaxName + 1 - m_literalName.size());
    return false;
}

void CIMAPSession::OnReplyLine(std::string_view line) {
    if (m_inDataResponse) return StoreReply(line);
    const Words tag(line);
    if (!tag.Is("*", "+")) return OnCompletion(line);
    StoreReply(line);
    if (tag.Is("+")) return OnGoAhead();
    // The text of a status may quote the client, and so end like the announcement of a literal.
    m_inDataResponse = !Words(tag.rest).Is("OK", "NO", "BAD", "BYE", "PREAUTH");
}

void CIMAPSession::OnGoAhead() {
    if (m_offeredLiteral) return BeginClientLiteral(*std::exchange(m_offeredLiteral, std::nullopt));
    if (m_verb != Verb::Idle) return PromptSaslResponse();
    m_commandGoesOn = true;
    PromptClient();
}

void CIMAPSession::OnCompletion(std::string_view line) {
    const Words tag(line);
    const Words status(tag.rest);
    const bool success = status.Is("OK");
    const bool refusal = status.Is("NO", "BAD");
    if (success || refusal) SkipTo(tag.first);

    CompleteFragment();
    Store(Direction::Server, line, success && !GetLogin().User().empty() ? FragmentKind::Other : FragmentKind::Data);
    if (refusal) NoteRefusal();
    if (success || refusal) {
        // A server may complete commands out of their order.
        if (!IsAwaited(tag.first)) return CheckRules();
        GetLogin().End(success);
        m_offeredLiteral.reset();
        m_commandGoesOn = false;
        if (success && m_verb == Verb::Scramble) StopParsing();
    }
    EndExchange();
}

void CIMAPSession::OnLineEnd(Direction direction, std::string_view ending) {
    if (direction == Direction::Server) return OnResponseLineEnd(ending);
    const std::optional<ImapLiteral> literal = FindImapLiteral(ending);
    if (!literal) return;
    if (!literal->waits) return BeginClientLiteral(literal->size);
    m_offeredLiteral = literal->size;
}

void CIMAPSession::BeginClientLiteral(uint64_t size) {
    ExpectBytes(Direction::Client, size);
    m_commandGoesOn = true;
    PromptClient();
}

void CIMAPSession::OnResponseLineEnd(std::string_view ending) {
    const std::optional<ImapLiteral> literal = m_inDataResponse ? FindImapLiteral(ending) : std::nullopt;
    m_inDataResponse = literal.has_value();
    if (!literal || literal->size == 0) return;
    ExpectBytes(Direction::Server, literal->size);
    if (!IsWholeMessage(*literal)) return;
    BeginMessage(std::make_unique<CIMAPMailSession>(*this, GetLogin().User()), Data().All().end);
}

const ConditionMap& CIMAPSession::GetConditionMap() const {
    static const ConditionMap map{
        &MailConditionMap(),
        {
            {.condition = Condition::User, .handler = kCall<&CIMAPSession::MatchLoginName>, .marksSession = true},
            {.condition = Condition::LoginFailure, .handler = kCall<&CIMAPSession::MatchRefusal>},
            {.condition = Condition::RequestReply,
             .handler = kSearch<MatchTaggedCommandAndReply>,
             .marksSession = true},
            {.condition = Condition::LongRequest, .handler = kSearch<MatchLongTaggedCommand>, .marksSession = true},
        }};
    return map;
}

bool CIMAPSession::MatchLoginName(CRulePacket& packet, const RuleParams& params) {
    if (!MatchUser(packet, params)) return false;
    packet.user = UserId(kUnknownRecipient);
    return true;
}

void CIMAPSession::FillActionPacket(ActionPacket& alert) {
    FillMailboxAlert(alert, SessionType::Imap);
}

}  // namespace ql
