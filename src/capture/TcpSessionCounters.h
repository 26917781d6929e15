// How many TCP connections reached the parsers, for the overload warning.
#pragma once

#include <atomic>
#include <cstdint>

namespace ql {

struct TcpSessionCounters {
    std::atomic<uint32_t> queued = 0;   // handshakes that the analyzer saw on their way to a parser
    std::atomic<uint32_t> started = 0;  // of those, the ones that a session has taken up
    std::atomic<uint32_t> ended = 0;    // of those, the ones whose session has closed

    void Reset() { queued = started = ended = 0; }
};

}  // namespace ql
