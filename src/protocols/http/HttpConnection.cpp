#include "protocols/http/HttpConnection.h"

#include "capture/session/SessionTable.h"
#include "capture/session/tcp/TcpConnection.h"
#include "core/Ascii.h"

#include <utility>

namespace ql {

HttpConnection::HttpConnection(TcpConnection& connection, HttpContext web)
    : m_connection(connection), m_web(web), m_memory(connection.Table().Memory()) {}

void HttpConnection::Update(Direction direction, std::string_view bytes) {
    while (!bytes.empty()) direction == Direction::Client ? ReadRequest(bytes) : ReadReply(bytes);
    // The connection declares this object.
    constexpr size_t kListNodeCost = 2 * sizeof(void*);
    m_memory.Set(m_clientLines.Text().size() + m_replyHead.Text().size() +
                 m_exchanges.size() * (sizeof(HTTPSession) + kListNodeCost));
}

void HttpConnection::OnGap(Direction direction, uint64_t length) {
    direction == Direction::Client ? OnRequestGap(length) : OnReplyGap(length);
}

void HttpConnection::OnConnectionEnded() {
    OnClientLines();
    CloseAll();
}

// The client's side.

void HttpConnection::ReadRequest(std::string_view& bytes) {
    if (m_requestBody) return ReadRequestBody(bytes);
    if (m_clientLines.IsEmpty() && !m_requestLost) bytes = TrimLeft(bytes);
    if (m_clientLines.Read(bytes)) OnClientLines();
}

void HttpConnection::ReadRequestBody(std::string_view& bytes) {
    m_awaitsContinue = false;
    m_exchanges.back().AddRequestBytes(m_requestBody->Read(bytes).bytes);
    EndRequestIfOver();
}

/// All that the client sends outside a body comes by here, so that none of it is stored with its credentials.
void HttpConnection::OnClientLines() {
    if (m_clientLines.IsEmpty()) return;
    const bool complete = m_clientLines.IsComplete();
    std::string lines = m_clientLines.Take();
    m_mask.Apply(lines, complete);

    const bool isRequest = !m_tunnel && BeginsWithRequestLine(lines);
    if (isRequest || m_exchanges.empty()) {
        OpenExchange(lines);
    } else {
        m_exchanges.back().AddRequestBytes(lines);
    }
    m_requestUnframed = (!isRequest || !complete) && !m_tunnel;
    m_requestLost = m_requestUnframed || m_tunnel;
    if (m_requestLost) return;

    m_requestBody = BodyOfRequest(lines);
    m_awaitsContinue = !m_requestBody->IsDone() && ExpectsContinue(lines);
    EndRequestIfOver();
}

void HttpConnection::OpenExchange(std::string_view head) {
    if (IsReplyLost()) CloseAll();
    // The request that could not be framed ends here.
    if (m_replyState == ReplyState::Done) CloseOldest();
    if (m_exchanges.size() == kMaxOpenExchanges) {
        CloseAll();
        StartTunnel();
    }
    m_exchanges.emplace_back(m_connection, m_web).SetRequestHead(head);
}

void HttpConnection::OnRequestGap(uint64_t length) {
    OnClientLines();
    if (m_requestBody) {
        const uint64_t missed = m_requestBody->Skip(length);
        length -= missed;
        m_awaitsContinue = false;
        m_exchanges.back().SetTruncated();
        m_exchanges.back().AddRequestBytes(m_connection.Table().Gaps().TakeBlanks(missed));
        EndRequestIfOver();
    }
    if (length > 0) m_requestLost = true;
}

void HttpConnection::EndRequestIfOver() {
    if (!m_requestBody->IsDone() && !m_requestBody->IsBroken()) return;
    m_requestLost = m_requestUnframed = m_requestBody->IsBroken();
    m_requestBody.reset();
    if (m_replyState == ReplyState::Done && !m_requestUnframed) CloseOldest();
}

// The server's side.

void HttpConnection::ReadReply(std::string_view& bytes) {
    // What the server answers was the whole request, whatever it looked like.
    if (m_exchanges.empty() || m_requestLost) OnClientLines();

    // More than one reply to what the client sent: it no longer makes sense.
    if (m_replyState == ReplyState::Done && m_requestUnframed) m_replyState = ReplyState::Plain;
    if (m_exchanges.empty() || m_replyState == ReplyState::Done) {
        bytes = {};
    } else if (m_replyState == ReplyState::Head) {
        ReadReplyHead(bytes);
    } else if (m_replyState == ReplyState::Body) {
        ReadReplyBody(bytes);
    } else {
        m_exchanges.front().AddPlainReply(std::exchange(bytes, {}));
    }
}

void HttpConnection::ReadReplyHead(std::string_view& bytes) {
    if (m_replyHead.IsEmpty()) bytes = TrimLeft(bytes, "\r\n");
    if (m_replyHead.Read(bytes) || !MayBeginWithStatusLine(m_replyHead.Text())) OnReplyHead();
}

void HttpConnection::OnReplyHead() {
    HTTPSession& exchange = m_exchanges.front();
    const bool complete = m_replyHead.IsComplete();
    const std::string head = m_replyHead.Take();
    if (!MayBeginWithStatusLine(head)) {
        m_replyState = ReplyState::Plain;
        return exchange.AddPlainReply(head);
    }

    const int status = GetReplyStatus(head);
    if (complete && IsInterimStatus(status)) {
        m_awaitsContinue &= m_exchanges.size() > 1;
        return exchange.AddPlainReply(head);
    }
    const HeadFields fields = FindHeadFields(head);
    exchange.SetReplyHead(head, AnnouncesPage(fields, status));
    if (complete && OpensTunnel(status, HasMethod(exchange.Request(), "CONNECT"))) return StartTunnel();

    m_replyState = ReplyState::Body;
    m_replyBody =
        complete ? BodyOfReply(fields, status, HasMethod(exchange.Request(), "HEAD")) : HttpBodyReader::Broken();
    exchange.ExpectContent(m_replyBody.ToldRemainder());
    EndReplyIfOver();
}

void HttpConnection::ReadReplyBody(std::string_view& bytes) {
    const auto [piece, isContent] = m_replyBody.Read(bytes);
    if (isContent) m_exchanges.front().AddReplyContent(piece);
    m_exchanges.front().CountBytes(piece.size());
    EndReplyIfOver();
}

void HttpConnection::OnReplyGap(uint64_t length) {
    if (m_exchanges.empty()) OnClientLines();
    while (length > 0 && !m_exchanges.empty() && m_replyState != ReplyState::Done) {
        HTTPSession& exchange = m_exchanges.front();
        exchange.SetTruncated();
        if (!m_replyHead.IsEmpty()) OnReplyHead();
        if (m_replyState != ReplyState::Body) {
            m_replyState = ReplyState::Plain;
            return exchange.CountBytes(length);
        }
        const uint64_t missed = m_replyBody.Skip(length);
        length -= missed;
        exchange.AddReplyContent(m_connection.Table().Gaps().TakeBlanks(missed));
        exchange.CountBytes(missed);
        EndReplyIfOver();
    }
}

void HttpConnection::EndReplyIfOver() {
    if (!m_replyBody.IsDone()) return;
    // Until the client is done, what it sends belongs to this exchange: the rest of a body, or of a request that
    // cannot be framed (a head that is cut or too long, say, which the server refused before it was all sent).
    if (m_exchanges.size() == 1 && (m_requestBody || m_requestUnframed)) {
        m_replyState = ReplyState::Done;
        if (!m_requestBody || !m_awaitsContinue) return;
        // A client that was refused leave to send its body may go on with the next request.
        m_requestBody.reset();
    }
    CloseOldest();
}

bool HttpConnection::IsReplyLost() const {
    return m_replyState == ReplyState::Plain || (m_replyState == ReplyState::Body && m_replyBody.IsBroken());
}

// Both sides.

void HttpConnection::StartTunnel() {
    // What looked like further requests was the first talk through the tunnel; they get no replies.
    for (; m_exchanges.size() > 1; m_exchanges.pop_back()) m_exchanges.back().CloseData();
    m_tunnel = m_requestLost = true;
    m_requestUnframed = false;
    m_requestBody.reset();
    m_replyState = ReplyState::Plain;
}

void HttpConnection::CloseOldest() {
    m_exchanges.front().CloseData();
    m_exchanges.pop_front();
    m_replyState = ReplyState::Head;
}

void HttpConnection::CloseAll() {
    if (!m_replyHead.IsEmpty()) OnReplyHead();
    while (!m_exchanges.empty()) CloseOldest();
}

}  // namespace ql
