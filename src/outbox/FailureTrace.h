// Trace lines for failures that every alert of a flood would repeat. Each distinct line is written once a minute,
// and its repeats are counted.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/Format.h"
#include "platform/Clock.h"

namespace ql {

// Any thread may write.
class FailureTrace {
public:
    ~FailureTrace() { Flush(); }

    template <class... Arguments>
    void Write(std::string_view format, const Arguments&... arguments) {
        Add(Format(format, arguments...), false);
    }
    // As a levelled line, at the level of a message.
    template <class... Arguments>
    void Report(std::string_view format, const Arguments&... arguments) {
        Add(Format(format, arguments...), true);
    }

    // Writes the counts that are outstanding and starts afresh.
    void Flush();

private:
    void Add(std::string line, bool levelled);
    void WriteCounts();

    std::mutex m_mutex;
    std::map<std::string, size_t> m_repeats;
    size_t m_unwritten = 0;
    Duration m_nextFlush{};
};

}  // namespace ql
