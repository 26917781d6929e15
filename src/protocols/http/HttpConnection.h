// Cuts a web connection into exchanges: it frames the messages of both sides, opens a session for each request, pairs
// the replies with them in order, and closes a session when both its messages are complete.
//
// What cannot be framed is stored as plain bytes in the session at hand, and the next request line starts afresh.
#pragma once

#include "protocols/http/HTTPSession.h"
#include "protocols/http/HttpCredentials.h"
#include "protocols/http/HttpHead.h"

#include <list>
#include <optional>

namespace ql {

class HttpConnection final : public TcpReader {
public:
    /// A client that sends more requests ahead of the replies is followed no further.
    static constexpr size_t kMaxOpenExchanges = 256;

    HttpConnection(TcpConnection& connection, HttpContext web);

    void Update(Direction direction, std::string_view bytes) override;
    void OnGap(Direction direction, uint64_t length) override;
    void OnConnectionEnded() override;
    Duration GetTimeout() const override { return 60s; }

private:
    enum class ReplyState : uint8_t {
        Head,
        Body,
        Plain,  ///< it is no reply that can be followed
        Done,   ///< but the request is still being sent, or its end cannot be told
    };

    void ReadRequest(std::string_view& bytes);
    void ReadRequestBody(std::string_view& bytes);
    void OnClientLines();
    void OpenExchange(std::string_view head);
    void OnRequestGap(uint64_t length);
    void EndRequestIfOver();

    void ReadReply(std::string_view& bytes);
    void ReadReplyHead(std::string_view& bytes);
    void ReadReplyBody(std::string_view& bytes);
    void OnReplyHead();
    void OnReplyGap(uint64_t length);
    void EndReplyIfOver();
    bool IsReplyLost() const;

    void StartTunnel();
    void CloseOldest();
    void CloseAll();

    TcpConnection& m_connection;
    const HttpContext m_web;
    /// The oldest takes the server's bytes, the newest the client's.
    std::list<HTTPSession> m_exchanges;

    HttpHeadReader m_clientLines;
    HttpCredentialMask m_mask;
    std::optional<HttpBodyReader> m_requestBody;
    bool m_tunnel = false;  ///< all the rest belongs to the one open session
    bool m_awaitsContinue = false;
    bool m_requestLost = false;  ///< the client's next byte need not be the first of a request
    /// The newest request has no end that can be told: all that the client sends up to its next request line is
    /// part of it.
    bool m_requestUnframed = false;

    ReplyState m_replyState = ReplyState::Head;
    HttpHeadReader m_replyHead;
    HttpBodyReader m_replyBody = HttpBodyReader::OfLength(0);

    MemoryCharge m_memory;
};

}  // namespace ql
