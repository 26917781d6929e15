// Follows the HTTP requests in a client's bytes just far enough to know each one's URL and size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "driver/RequestUrl.h"

namespace ql {

class RequestTracker {
public:
    struct Request {
        /// Read from the head when it is first asked for: most blockers look no further than the method and target.
        const RequestUrl& Url() const;

        HttpMethod method = HttpMethod::Other;
        std::string target;
        std::optional<ProxyScheme> proxyScheme;  ///< that the target begins with
        uint64_t bytes = 0;                      ///< head and body, so far
        std::string head;                        ///< up to its last whole line

    private:
        mutable std::optional<RequestUrl> m_url;
    };

    /// Takes from the front of `data`, the rest of one segment, what belongs to one request. Returns that request
    /// once its head is known.
    const Request* Read(std::string_view& data);

    /// Makes do with as much of the head as has come.
    const Request* GiveUpHead();

    /// That many bytes were not seen.
    void SkipGap(uint32_t length);

    /// How far off the next byte of a head is; nothing when there is no telling.
    std::optional<uint64_t> BytesBeforeHead() const;
    /// How many more bytes of that head will be read.
    size_t HeadRoom() const;

private:
    enum class State {
        Head,
        Body,      ///< of known length
        Unframed,  ///< chunked, or the thread is lost: the next request is one that begins a segment
    };

    void ReadHead(std::string_view& data);
    void EndHead(bool isWhole);
    void BeginRequest();
    void CountBody(uint64_t length);

    State m_state = State::Head;
    std::string m_head;
    uint64_t m_bodyLeft = 0;
    std::optional<Request> m_request;
};

}  // namespace ql
