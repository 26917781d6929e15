/*
 * Cuts a client's byte stream into requests with a small state machine: a head is gathered until
 * its empty line, a body is counted down from its Content-Length, and anything else is taken
 * segment by segment. Read and SkipGap move it on; both finish a head through EndHead, the one
 * place that fills m_request. The caller repeats Read until its data is empty, as one segment can
 * hold several requests.
 */
#include "driver/inspect/RequestTracker.h"

#include <algorithm>
#include <array>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr size_t kLongestHead = 8192;

bool BeginsWithMethod(std::string_view data) {
    constexpr std::string_view kMethods[] = {"GET ", "POST ", "PUT ", "HEAD ", "DELETE ", "OPTIONS ", "PATCH "};
    return std::ranges::any_of(kMethods, [data](std::string_view method) { return data.starts_with(method); });
}

// A first word that has a byte other than a letter or hyphen, or more than 20 bytes, ends the wait
// for a head, so a binary stream is not gathered up to the limit.
bool CouldBeRequest(std::string_view head) {
    constexpr size_t kLongestMethod = 20;
    const auto wordEnd = std::ranges::find_if(head, [](char c) { return c == ' ' || c == '\t'; });
    return wordEnd - head.begin() <= static_cast<ptrdiff_t>(kLongestMethod) &&
           std::all_of(head.begin(), wordEnd, [](char c) { return IsLetter(c) || c == '-'; });
}

// The position after the empty line that ends a head, looking at line ends from `from` on.
size_t FindHeadEnd(std::string_view head, size_t from) {
    for (size_t end = head.find('\n', from); end != head.npos; end = head.find('\n', end + 1)) {
        const std::string_view before = head.substr(0, end);
        if (before.ends_with('\n') || before.ends_with("\n\r")) return end + 1;
    }
    return head.npos;
}

}  // namespace

const RequestTracker::Request* RequestTracker::Read(std::string_view& data) {
    // A finished request is dropped only when more data comes, so the call that completes its body
    // can still return it.
    const bool bodyHasEnded = m_state == State::Body && m_bodyLeft == 0;
    if (bodyHasEnded || (m_state == State::Unframed && BeginsWithMethod(data))) BeginRequest();

    if (m_state == State::Head) ReadHead(data);
    if (m_state == State::Head) return nullptr;
    const size_t length = m_state == State::Body ? std::min<uint64_t>(m_bodyLeft, data.size()) : data.size();
    CountBody(length);
    data.remove_prefix(length);
    return m_request ? &*m_request : nullptr;
}

const RequestTracker::Request* RequestTracker::GiveUpHead() {
    if (m_state == State::Head) EndHead(false);
    return m_request ? &*m_request : nullptr;
}

void RequestTracker::SkipGap(uint32_t length) {
    // The lost bytes belong to the next request, so they must not be counted to the finished one.
    if (m_state == State::Body && m_bodyLeft == 0) BeginRequest();
    GiveUpHead();
    // With 100 body bytes left, a gap of 100 ends the body exactly; one of 101 swallows the start
    // of the next head, and the place is lost.
    if (length > m_bodyLeft) m_state = State::Unframed;
    CountBody(length);
}

std::optional<uint64_t> RequestTracker::BytesBeforeHead() const {
    if (m_state == State::Unframed) return std::nullopt;
    return m_state == State::Body ? m_bodyLeft : 0;
}

size_t RequestTracker::HeadRoom() const {
    return kLongestHead - m_head.size();
}

void RequestTracker::BeginRequest() {
    m_state = State::Head;
    m_request.reset();
}

void RequestTracker::CountBody(uint64_t length) {
    m_bodyLeft -= std::min(m_bodyLeft, length);
    if (m_request) m_request->bytes += length;
}

void RequestTracker::ReadHead(std::string_view& data) {
    if (m_head.empty()) data = TrimLeft(data);
    const size_t known = m_head.size();
    m_head.append(data.substr(0, kLongestHead - known));
    // Starting at the new bytes is enough, since FindHeadEnd looks back from each line end: an
    // empty line split between two segments is still found.
    const size_t end = FindHeadEnd(m_head, known);
    if (end != m_head.npos) m_head.resize(end);
    data.remove_prefix(m_head.size() - known);
    if (end != m_head.npos || m_head.size() == kLongestHead || !CouldBeRequest(m_head)) EndHead(end != m_head.npos);
}

void RequestTracker::EndHead(bool isWhole) {
    std::string seen = std::exchange(m_head, {});
    const size_t seenSize = seen.size();
    // A field that is cut short would name another host.
    seen.resize(std::min(seen.rfind('\n'), seen.size() - 1) + 1);
    const std::string_view head = seen;
    m_state = State::Unframed;
    // Where no URL can be read from it, there is no request.
    const std::string_view target = GetRequestTarget(head);
    if (!CouldBeRequest(head) || !TargetNamesUrl(target)) return;

    Request& request = m_request.emplace(Request{});
    request.method = GetRequestMethod(head);
    request.target = target.substr(0, kMaxUrlLength);
    request.proxyScheme = ProxySchemeOf(request.target);
    request.bytes = seenSize;

    constexpr std::array<std::string_view, 2> kFraming{"Content-Length", "Transfer-Encoding"};
    std::array<std::optional<std::string_view>, 2> framing;
    FindRequestFields(head, kFraming, framing);
    const auto length = ParseNumber<uint64_t>(framing[0].value_or("0"));
    request.head = std::move(seen);  // no view into it is read again: of the encoding, only its presence counts
    // A missing Content-Length was read as 0, so the next head follows at once. One that is no
    // number, a Transfer-Encoding or a partial head leaves the end unknown, and the state stays
    // Unframed.
    if (!isWhole || !length || framing[1]) return;
    m_state = State::Body;
    m_bodyLeft = *length;
}

const RequestUrl& RequestTracker::Request::Url() const {
    // EndHead keeps only a head that has a URL; were that ever not so, no blocker of URLs would hit it.
    if (!m_url) m_url = ParseRequestUrl(head).value_or(RequestUrl{});
    return *m_url;
}

}  // namespace ql
