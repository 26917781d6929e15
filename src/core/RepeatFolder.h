// Folds a trace line, or a run of two or three lines, that keeps repeating into one note with a count.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>

#include "core/Trace.h"

namespace ql {

struct TraceLine {
    TraceLevel level = TraceLevel::Message;
    std::string text;
    Seconds time = 0;
};

/// A line that stands among the last three may begin a repetition, and is held back until that is decided.
class RepeatFolder {
public:
    using Writer = std::function<void(const TraceLine&)>;

    explicit RepeatFolder(Writer write) : m_write(std::move(write)) {}

    /// Counts are stamped with the time of the report before this one.
    void Report(TraceLine line, Seconds lastReport);
    /// Writes every count and held-back line, and forgets the history.
    void Drain(Seconds lastReport);

private:
    static constexpr size_t kLongestRun = 3;

    bool ContinuesRun(const TraceLine& line) const;
    void Continue(TraceLine line);
    void BreakRun();
    void Observe(TraceLine line);

    Writer m_write;
    Seconds m_lastReport = 0;
    std::deque<TraceLine> m_run;  ///< the lines written last; while repeating, exactly the run
    std::deque<TraceLine> m_heldBack;
    int m_rounds = 1;
};

}  // namespace ql
