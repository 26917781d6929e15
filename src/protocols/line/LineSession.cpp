#include "protocols/line/LineSession.h"

#include <algorithm>
#include <utility>

#include "capture/session/SessionTable.h"
#include "capture/session/content/ContentConditions.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

using PieceKind = LineCutter::PieceKind;

std::string Masked(std::string_view text, std::string_view secret) {
    std::string masked(text);
    const auto start = masked.begin() + (secret.data() - text.data());
    std::replace_if(
        start, start + std::ssize(secret), [](char c) { return c != '\r' && c != '\n'; }, '*');
    return masked;
}

}  // namespace

LineSession::LineSession(TcpConnection& connection) : CTcpSession(connection), m_memory(GetFlow().Table().Memory()) {}

void LineSession::Update(Direction direction, std::string_view bytes) {
    direction == Direction::Server ? ReadServer(bytes) : QueueClient(bytes);
    ChargeMemory();
}

/// What waits here is not stored yet, so nobody else counts it.
void LineSession::ChargeMemory() {
    m_memory.Set(m_backlog.capacity() + m_awaited.capacity() + m_cutters[Direction::Client].MemoryUse() +
                 m_cutters[Direction::Server].MemoryUse());
}

void LineSession::QueueClient(std::string_view bytes) {
    if (!m_parsing) return StorePlain(Direction::Client, bytes);
    // The client speaks again, so the end of the server's block was among what the capture missed.
    if (std::exchange(m_serverEndsInGap, false)) BreakOffBlock(Direction::Server, true);
    m_backlog += bytes;
    ReadClient();
}

void LineSession::OnGap(Direction direction, uint64_t length) {
    LineCutter& cutter = m_cutters[direction];
    if (!m_parsing) return CTcpSession::OnGap(direction, length);
    if (direction == Direction::Client) ReadWholeBacklog();

    const std::string blanks = TakeBlanks(length);
    if (cutter.IsInBlock()) {
        cutter.Lose(length - blanks.size());
        Update(direction, blanks);
        cutter.Lose(0);
        m_serverEndsInGap = direction == Direction::Server && cutter.IsInDottedBlock();
        return;
    }
    if (const std::optional<Piece> held = cutter.TakeHeld()) OnPiece(direction, *held);
    StoreFragment(direction, blanks, m_kind);
    if (direction == Direction::Client) {
        m_lineIsSecret = true;  // nobody can tell what the rest of a torn line is
    } else {
        EndExchange();
        ReadClient();
    }
}

void LineSession::OnClose() {
    if (const std::optional<Piece> held = m_cutters[Direction::Server].TakeHeld()) OnPiece(Direction::Server, *held);
    ReadWholeBacklog();
    if (const std::optional<Piece> held = m_cutters[Direction::Client].TakeHeld()) OnPiece(Direction::Client, *held);
    if (m_message) EndMessage(false);
}

void LineSession::ReadServer(std::string_view bytes) {
    m_serverEndsInGap = false;
    while (m_parsing) {
        const std::optional<Piece> piece = m_cutters[Direction::Server].Take(bytes);
        if (!piece) return;
        OnPiece(Direction::Server, *piece);
        if (piece->ends) ReadClient();
    }
    if (!bytes.empty()) StorePlain(Direction::Server, bytes);
}

void LineSession::ReadClient() {
    const LineCutter& cutter = m_cutters[Direction::Client];
    const auto mayRead = [&] {
        return !m_clientWaits || cutter.IsInBlock() || cutter.IsInLongLine() ||
               m_backlog.size() - m_backlogRead > kMaxBacklog;
    };
    while (mayRead() && ReadClientPiece()) {
    }
    if (m_backlogRead >= m_backlog.size() - m_backlogRead) {
        m_backlog.erase(0, std::exchange(m_backlogRead, 0));
        m_backlog.shrink_to_fit();
    }
}

bool LineSession::ReadClientPiece() {
    std::string_view unread = std::string_view(m_backlog).substr(m_backlogRead);
    const std::optional<Piece> piece = m_cutters[Direction::Client].Take(unread);
    m_backlogRead = m_backlog.size() - unread.size();
    if (piece) OnPiece(Direction::Client, *piece);
    return piece.has_value();
}

void LineSession::ReadWholeBacklog() {
    while (ReadClientPiece()) {
    }
}

void LineSession::StorePlain(Direction direction, std::string_view bytes) {
    if (Data().InMemory().NeedsNewFragment(direction, FragmentKind::Data)) CheckRules();
    Store(direction, bytes);
}

void LineSession::OnPiece(Direction direction, const Piece& piece) {
    const bool fromClient = direction == Direction::Client;
    if (piece.kind == PieceKind::Block || piece.kind == PieceKind::Stuffing) return OnBlock(direction, piece);
    if (piece.kind == PieceKind::LineRest) {
        Store(direction, fromClient && m_lineIsSecret ? Masked(piece.text, piece.text) : piece.text, m_kind);
    } else if (fromClient) {
        OnClientLine(piece.text);
    } else {
        OnServerLine(piece.text);
    }
    if (piece.ends) OnLineEnd(direction, m_cutters[direction].LineEnding());
}

void LineSession::OnClientLine(std::string_view line) {
    if (!m_login.TakeResponse(line)) return OnCommandLine(line);
    StoreCommand(line, line);
    AwaitReply();
}

void LineSession::OnServerLine(std::string_view line) {
    // The server has found an end to the client's message where we have not.
    if (CarriesMessage(Direction::Client)) BreakOffBlock(Direction::Client, ReadReplyCode(line).IsSuccess());
    OnReplyLine(line);
}

void LineSession::OnBlock(Direction direction, const Piece& piece) {
    if (!CarriesMessage(direction)) {
        const bool secret = direction == Direction::Client && IsSecretBlock(piece.text);
        Store(direction, secret ? std::string(piece.text.size(), '*') : piece.text, m_kind);
    } else if (piece.kind == PieceKind::Stuffing) {
        m_message->CountStuffing();
    } else {
        m_message->AddText(piece.text);
    }
    if (!piece.ends) return;
    if (CarriesMessage(direction)) EndMessage(true);
    if (direction == Direction::Server) OnServerBlockEnd();
}

void LineSession::BreakOffBlock(Direction direction, bool whole) {
    m_cutters[direction].LeaveBlock();
    if (CarriesMessage(direction)) EndMessage(whole);
    if (direction == Direction::Server) OnServerBlockEnd();
}

MessageSession& LineSession::BeginMessage(std::unique_ptr<MessageSession> child, FragmentNumber first) {
    m_message = std::move(child);
    MoveFragments(first, *m_message);
    return *m_message;
}

void LineSession::EndMessage(bool whole) {
    const std::unique_ptr<MessageSession> child = std::move(m_message);
    if (whole || child->IsTruncated()) {
        child->EndText();
        return AddChild(*child);
    }
    // Half a message is none, and stays in the dialogue.
    child->Data().AnyFragment(child->Data().All(), [this](const CFragment& fragment) {
        const bool isText = fragment.kind == FragmentKind::Message;
        StoreFragment(fragment.direction, fragment.text, isText ? FragmentKind::Other : fragment.kind);
        return false;
    });
}

void LineSession::StoreCommand(std::string_view line, std::string_view secret) {
    CompleteFragment();
    m_lastCommand = Data().All().end;
    m_lineIsSecret = secret.data() != nullptr;
    Store(Direction::Client, m_lineIsSecret ? Masked(line, secret) : line, m_kind);
}

void LineSession::AwaitReply(std::string_view name) {
    m_awaited = name;
    m_clientWaits = true;
}

void LineSession::SkipTo(std::string_view name) {
    while (!IsAwaited(name) && ReadClientPiece()) {
    }
}

void LineSession::PromptSaslResponse() {
    m_login.Challenge();
    PromptClient();
}

void LineSession::PassTurn() {
    m_awaited.clear();
    m_clientWaits = false;
}

void LineSession::EndExchange() {
    if (m_clientWaits || !m_awaited.empty()) CheckRules();
    PassTurn();
}

void LineSession::StopParsing() {
    ReadWholeBacklog();
    if (const std::optional<Piece> held = m_cutters[Direction::Client].TakeHeld()) OnPiece(Direction::Client, *held);
    m_parsing = false;
}

TextId LineSession::UserId(std::string_view unknown) const {
    return Context().userNames.GetId(m_login.User().empty() ? unknown : m_login.User());
}

bool LineSession::MatchUser(CRulePacket& /*packet*/, const RuleParams& params) {
    return HoldsKeyword(m_login.User(), params);
}

const ConditionMap& LineSession::MailConditionMap() const {
    static const ConditionMap map{
        &CTcpSession::GetConditionMap(),
        {
            {.condition = Condition::ServerText, .handler = kSearch<MatchServerText>, .marksSession = true},
            {.condition = Condition::Text, .handler = kSearch<MatchText>, .marksSession = true},
            {.condition = Condition::RequestReply, .handler = kSearch<MatchRequestReply>, .marksSession = true},
            {.condition = Condition::LongRequest, .handler = kSearch<MatchLongRequest>, .marksSession = true},
            {.condition = Condition::AnyString, .handler = kSearch<MatchAnyString>, .marksSession = true},
        }};
    return map;
}

}  // namespace ql
