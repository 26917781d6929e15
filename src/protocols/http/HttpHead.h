// The head of a request or a reply: gathering it from a stream, and what it says about the rest of the message.
#pragma once

#include "protocols/http/HttpBodyReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace ql {

/// Gathers lines up to the first empty one.
class HttpHeadReader {
public:
    static constexpr size_t kMaxLength = 64 << 10;

    /// Takes from `bytes` what belongs to the head. True when it is complete, or as long as it may get.
    bool Read(std::string_view& bytes);
    bool IsComplete() const;

    std::string_view Text() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }
    /// Hands over what there is, and starts afresh.
    std::string Take();

private:
    static bool IsEndOfHead(std::string_view text);
    bool EndsWithEmptyLine(std::string_view added) const;

    std::string m_text;
};

bool BeginsWithRequestLine(std::string_view text);
/// Also true for a text that is still too short to tell.
bool MayBeginWithStatusLine(std::string_view text);
bool HasMethod(std::string_view request, std::string_view method);
/// The client may wait for leave before it sends the body.
bool ExpectsContinue(std::string_view request);

/// 0 when there is none.
int GetReplyStatus(std::string_view reply);
/// Another reply to the same request follows.
bool IsInterimStatus(int status);
/// What follows the reply is another protocol.
bool OpensTunnel(int status, bool answersConnect);
/// The fields of a head that frame its body and tell a page, found in one pass over its lines as the field searches
/// find them: the first of each name, where a line begins, before the first empty line; Content-Length not in the
/// first line. The views are of the head.
struct HeadFields {
    /// What follows the name; the value is its line and the lines that continue it.
    std::optional<std::string_view> contentType;
    std::optional<std::string_view> transferEncoding;
    /// The value, trimmed.
    std::optional<std::string_view> contentLength;
};
HeadFields FindHeadFields(std::string_view head);

/// A reply of this status and these fields delivers or redirects to a text.
bool AnnouncesPage(const HeadFields& fields, int status);
/// The head is fit for the content engine: a status line, readable text, and a content type.
bool IsHttpReply(std::string_view head);

HttpBodyReader BodyOfRequest(std::string_view request);
HttpBodyReader BodyOfReply(const HeadFields& fields, int status, bool answersHead);

}  // namespace ql
