// The base of the protocols that talk in command lines and replies. It reads the client as the server does: one
// command, then nothing until that is answered. So a protocol sees every dialogue in lock-step, however it was
// pipelined or cut into segments, and the log shows each command with its reply.
#pragma once

#include <memory>
#include <string>

#include "capture/session/tcp/TcpSession.h"
#include "protocols/line/LineCutter.h"
#include "protocols/line/Login.h"
#include "protocols/line/Words.h"
#include "protocols/message/MessageSession.h"

namespace ql {

class LineSession : public CTcpSession {
public:
    /// When more than this waits behind a command, the command is taken to have no reply.
    static constexpr size_t kMaxBacklog = 256 << 10;

    explicit LineSession(TcpConnection& connection);

    void Update(Direction direction, std::string_view bytes) final;
    void OnGap(Direction direction, uint64_t length) final;

protected:
    // What a protocol does. It stores each line itself; SASL responses, blocks and the rest of an overlong line are
    // stored for it.

    virtual void OnCommandLine(std::string_view line) = 0;
    virtual void OnReplyLine(std::string_view line) = 0;
    /// Follows each of the two, with the last bytes of the line.
    virtual void OnLineEnd(Direction /*direction*/, std::string_view /*ending*/) {}
    /// Sees the client's blocks that are no messages before they are stored. True hides the bytes.
    virtual bool IsSecretBlock(std::string_view /*bytes*/) { return false; }
    virtual void OnServerBlockEnd() { EndExchange(); }

    // Storing.

    /// `secret` is a part of the line, and is stored as asterisks.
    void StoreCommand(std::string_view line, std::string_view secret = {});
    void StoreReply(std::string_view line) { Store(Direction::Server, line, m_kind); }
    /// For what is stored from now on.
    void SetFragmentKind(FragmentKind kind) { m_kind = kind; }
    FragmentNumber LastCommandFragment() const { return m_lastCommand; }

    // Pairing.

    /// Holds the client back. The name is the command's verb, or its tag.
    void AwaitReply(std::string_view name);
    /// The same when the client has gone on with its command.
    void AwaitReply() { m_clientWaits = true; }
    bool IsAwaited(std::string_view name) const { return EqualsNoCase(m_awaited, name); }
    /// For a reply that can only belong to this command: those before it went unanswered.
    void SkipTo(std::string_view name);
    /// The client goes on with the same command.
    void PromptClient() { m_clientWaits = false; }
    void PromptSaslResponse();
    /// The client goes on with its next command; what was stored is checked with a later exchange.
    void PassTurn();
    /// The same, but the rules are checked now if a command was answered.
    void EndExchange();
    /// All that follows is enciphered or compressed.
    void StopParsing();

    // Blocks and messages.

    void ExpectDottedBlock(Direction direction) { m_cutters[direction].ExpectDottedBlock(); }
    void ExpectBytes(Direction direction, uint64_t count) { m_cutters[direction].ExpectBytes(count); }
    /// The block that is expected goes into a child, along with the fragments from `first` on.
    MessageSession& BeginMessage(std::unique_ptr<MessageSession> child, FragmentNumber first);

    Login& GetLogin() { return m_login; }
    /// The id of the logged-in user's name, or of the stand-in.
    TextId UserId(std::string_view unknown) const;
    bool MatchUser(CRulePacket& packet, const RuleParams& params);

    /// The content conditions, with which a match marks the session for its later messages.
    const ConditionMap& MailConditionMap() const;
    void OnClose() override;

private:
    using Piece = LineCutter::Piece;

    void ChargeMemory();
    void ReadServer(std::string_view bytes);
    void QueueClient(std::string_view bytes);
    void ReadClient();
    bool ReadClientPiece();
    void ReadWholeBacklog();
    void StorePlain(Direction direction, std::string_view bytes);

    void OnPiece(Direction direction, const Piece& piece);
    void OnClientLine(std::string_view line);
    void OnServerLine(std::string_view line);
    void OnBlock(Direction direction, const Piece& piece);
    void BreakOffBlock(Direction direction, bool whole);
    void EndMessage(bool whole);
    bool CarriesMessage(Direction direction) const { return m_message && m_message->Sender() == direction; }

    PerDirection<LineCutter> m_cutters;
    std::string m_backlog;  ///< the client's bytes, of which the first `m_backlogRead` have been read
    size_t m_backlogRead = 0;
    MemoryCharge m_memory;

    std::string m_awaited;
    bool m_clientWaits = false;
    bool m_lineIsSecret = false;
    bool m_serverEndsInGap = false;
    bool m_parsing = true;

    FragmentKind m_kind = FragmentKind::Data;
    FragmentNumber m_lastCommand = 0;
    Login m_login;
    std::unique_ptr<MessageSession> m_message;
};

}  // namespace ql
