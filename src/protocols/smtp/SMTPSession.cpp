#include "protocols/smtp/SMTPSession.h"

#include <utility>

#include "core/Options.h"
#include "protocols/smtp/SMTPMessageSession.h"

namespace ql {
namespace {

constexpr int kServiceReady = 220;
constexpr int kChallenge = 334;
constexpr int kStartMailInput = 354;

/// "FROM:<a@b> SIZE=9" gives "<a@b>".
std::string_view SenderOf(std::string_view argument) {
    const std::string_view value = TrimLeft(SplitOnce(argument, ':').second);
    const size_t bracket = value.find('>');
    return bracket == std::string_view::npos ? value : value.substr(0, bracket + 1);
}

}  // namespace

CSMTPSession::CSMTPSession(TcpConnection& connection)
    : LineSession(connection), m_sizeLimit(Context().options.maxSmtpFragment) {}

void CSMTPSession::OnCommandLine(std::string_view line) {
    const Words command(line);
    if (command.Is("MAIL")) BeginTransaction(command.rest);
    if (command.Is("RSET", "HELO", "EHLO", "QUIT", "BDAT")) {
        EndTransaction();
        m_sender.clear();
    }
    StoreCommand(line, command.Is("AUTH") ? GetLogin().BeginSasl(command.rest) : std::string_view());
    AwaitReply(command.first);
    if (command.Is("BDAT")) {
        ExpectBytes(Direction::Client, ParseNumber<uint64_t>(Words(command.rest).first).value_or(0));
    }
}

void CSMTPSession::OnReplyLine(std::string_view line) {
    const ReplyCode code = ReadReplyCode(line);
    if (code.number == kStartMailInput) SkipTo("DATA");
    if (code.number == kChallenge) SkipTo("AUTH");
    StoreReply(line);
    if (code.continued) return;
    if (code.number == kStartMailInput) return BeginData();
    if (code.number == kChallenge) return PromptSaslResponse();
    const bool isGreeting = code.number == kServiceReady && !IsAwaited("STARTTLS");
    if (!isGreeting) OnFinalReply(code);
}

void CSMTPSession::OnFinalReply(ReplyCode code) {
    GetLogin().End(code.IsSuccess());
    if (IsAwaited("MAIL")) {
        if (code.IsSuccess()) m_sender = m_offeredSender;
        if (!code.IsSuccess()) EndTransaction();
    }
    if (code.number == kServiceReady) StopParsing();
    if (m_transaction && code.number != 0) return PassTurn();
    EndExchange();
}

void CSMTPSession::BeginTransaction(std::string_view argument) {
    if (m_transaction) CheckRules();
    m_transaction = Data().All().end;
    m_offeredSender = SenderOf(argument);
    SetFragmentKind(FragmentKind::Other);
}

void CSMTPSession::EndTransaction() {
    m_transaction.reset();
    SetFragmentKind(FragmentKind::Data);
}

void CSMTPSession::BeginData() {
    ExpectDottedBlock(Direction::Client);
    BeginMessage(std::make_unique<CSMTPMessageSession>(*this, std::exchange(m_sender, {}), m_sizeLimit),
                 m_transaction.value_or(LastCommandFragment()));
    EndTransaction();
}

}  // namespace ql
