#include "protocols/http/HttpHead.h"

#include "core/Ascii.h"
#include "driver/RequestUrl.h"
#include "mail/Lines.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ql {
namespace {

constexpr std::string_view kVersionPrefix = "HTTP/";
constexpr int kSwitchingProtocols = 101;
constexpr int kNoContent = 204;
constexpr int kNotModified = 304;
constexpr std::array kPageStatuses{200, 201, 202, 206, 301, 302, 303, kNotModified};

constexpr std::string_view kContentType = "Content-Type:";
constexpr std::string_view kTransferEncoding = "Transfer-Encoding:";
constexpr std::string_view kContentLength = "Content-Length";
/// What the search of a request's fields passes over before its first line.
constexpr std::string_view kLeadingSpaces = " \t\n\v\f\r";

bool Contains(std::string_view text, std::string_view word) {
    return FindNoCase(text, word) != text.npos;
}

/// The value of a field, unfolded, from what follows its name.
std::string FieldValue(const std::optional<std::string_view>& afterName) {
    if (!afterName) return {};
    std::string_view rest = *afterName;
    return Unfold(TakeFoldedLine(rest));
}

/// Keeps what follows the name where the first line that begins with it does so.
void NoteFirst(std::optional<std::string_view>& field, std::string_view head, size_t lineStart,
               std::string_view nameAndColon) {
    if (!field && StartsWithNoCase(head.substr(lineStart), nameAndColon)) {
        field = head.substr(lineStart + nameAndColon.size());
    }
}

/// `otherwise` serves a message that says nothing about its length.
HttpBodyReader DeclaredBody(const HeadFields& fields, HttpBodyReader otherwise) {
    if (Contains(FieldValue(fields.transferEncoding), "chunked")) return HttpBodyReader::Chunked();
    const std::optional<std::string_view>& field = fields.contentLength;
    if (!field) return otherwise;
    // A proxy may have joined two such fields into a list.
    const std::optional<uint64_t> length = ParseNumber<uint64_t>(Trim(SplitOnce(*field, ',').first));
    return length ? HttpBodyReader::OfLength(*length) : HttpBodyReader::Broken();
}

}  // namespace

bool HttpHeadReader::Read(std::string_view& bytes) {
    const std::string_view room = bytes.substr(0, kMaxLength - m_text.size());
    size_t taken = 0;
    bool complete = IsComplete();
    bool atLineStart = m_text.empty() || m_text.ends_with('\n');
    // The lines are judged where they stand and appended at once.
    while (taken < room.size() && !complete) {
        const size_t start = std::exchange(taken, std::min(room.find('\n', taken), room.size() - 1) + 1);
        const std::string_view line = room.substr(start, taken - start);
        // Only a line that continues the text held needs that text to tell.
        complete = atLineStart ? line == "\n" || line == "\r\n" : line.ends_with('\n') && EndsWithEmptyLine(line);
        atLineStart = true;
    }
    m_text += room.substr(0, taken);
    bytes.remove_prefix(taken);
    return complete || m_text.size() == kMaxLength;
}

bool HttpHeadReader::IsComplete() const {
    return IsEndOfHead(m_text);
}

bool HttpHeadReader::IsEndOfHead(std::string_view text) {
    if (!text.ends_with('\n')) return false;
    text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    return text.empty() || text.ends_with('\n');
}

/// Whether the text held, followed by `added`, would end the head. That depends only on its last three characters.
bool HttpHeadReader::EndsWithEmptyLine(std::string_view added) const {
    constexpr size_t kDeciding = 3;
    if (added.size() >= kDeciding) return IsEndOfHead(added.substr(added.size() - kDeciding));
    const std::string_view before = std::string_view(m_text).substr(m_text.size() - std::min(m_text.size(), kDeciding));
    return IsEndOfHead(std::string(before).append(added));
}

std::string HttpHeadReader::Take() {
    return std::exchange(m_text, {});
}

bool BeginsWithRequestLine(std::string_view text) {
    const auto [method, rest] = SplitOnce(text.substr(0, text.find('\n')), ' ');
    const auto fitsMethod = [](char c) { return IsLetter(c) || c == '-' || c == '_'; };
    if (method.empty() || rest.empty() || !std::ranges::all_of(method, fitsMethod)) return false;
    // The oldest form of a request names no version.
    return EqualsNoCase(method, "GET") || Contains(rest, " HTTP/");
}

bool MayBeginWithStatusLine(std::string_view text) {
    return StartsWithNoCase(kVersionPrefix, text.substr(0, kVersionPrefix.size()));
}

bool HasMethod(std::string_view request, std::string_view method) {
    return EqualsNoCase(SplitOnce(request, ' ').first, method);
}

bool ExpectsContinue(std::string_view request) {
    return EqualsNoCase(FindRequestField(request, "Expect").value_or(""), "100-continue");
}

int GetReplyStatus(std::string_view reply) {
    const std::string_view afterVersion = TrimLeft(SplitOnce(reply.substr(0, reply.find('\n')), ' ').second);
    return ParseNumber<int>(afterVersion.substr(0, afterVersion.find_first_of(kWhiteSpace))).value_or(0);
}

bool IsInterimStatus(int status) {
    return status / 100 == 1 && status != kSwitchingProtocols;
}

bool OpensTunnel(int status, bool answersConnect) {
    return status == kSwitchingProtocols || (answersConnect && status / 100 == 2);
}

HeadFields FindHeadFields(std::string_view head) {
    HeadFields fields;
    // Where spaces come first, the search of a request's fields begins its lines elsewhere.
    const bool hasLeadingSpace = !head.empty() && kLeadingSpaces.find(head.front()) != kLeadingSpaces.npos;
    for (size_t start = 0; start < head.size();) {
        const size_t end = std::min(head.find('\n', start), head.size() - 1) + 1;
        const std::string_view line = head.substr(start, end - start);
        if (line == "\n" || line == "\r\n") break;
        // Most lines begin with a letter that none of the names begins with.
        if (const char first = ToLower(line.front()); first == 't') {
            NoteFirst(fields.transferEncoding, head, start, kTransferEncoding);
        } else if (first == 'c') {
            NoteFirst(fields.contentType, head, start, kContentType);
            if (start > 0 && !hasLeadingSpace && !fields.contentLength && StartsWithNoCase(line, kContentLength) &&
                line.substr(kContentLength.size()).starts_with(':')) {
                fields.contentLength = Trim(line.substr(kContentLength.size() + 1));
            }
        }
        start = end;
    }
    if (hasLeadingSpace) fields.contentLength = FindRequestField(head, kContentLength);
    return fields;
}

bool AnnouncesPage(const HeadFields& fields, int status) {
    if (std::ranges::count(kPageStatuses, status) == 0) return false;
    const std::string type = FieldValue(fields.contentType);
    return Contains(type, "text") || Contains(type, "html");
}

bool IsHttpReply(std::string_view head) {
    const auto isReadable = [](char c) { return !IsControl(c) || (c >= '\t' && c <= '\r'); };
    return StartsWithNoCase(head, "http") && std::ranges::all_of(head, isReadable) &&
           Contains(SplitOnce(head, '\n').second, "content-type:");
}

HttpBodyReader BodyOfRequest(std::string_view request) {
    return DeclaredBody(FindHeadFields(request), HttpBodyReader::OfLength(0));
}

HttpBodyReader BodyOfReply(const HeadFields& fields, int status, bool answersHead) {
    if (answersHead || status == kNoContent || status == kNotModified) return HttpBodyReader::OfLength(0);
    return DeclaredBody(fields, HttpBodyReader::UntilClose());
}

}  // namespace ql
