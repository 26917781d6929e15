#include "core/RepeatFolder.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

constexpr std::array kRepeatNotes{
    "The last message appeared % d times.\r\n",
    "The last 2 messages appeared % d times.\r\n",
    "The last 3 messages appeared % d times.\r\n",
};

bool Matches(const TraceLine& a, const TraceLine& b) {
    return a.level == b.level && a.text == b.text;
}

}  // namespace

void RepeatFolder::Report(TraceLine line, Seconds lastReport) {
    m_lastReport = lastReport;
    if (ContinuesRun(line)) return Continue(std::move(line));
    BreakRun();
    Observe(std::move(line));
}

void RepeatFolder::Drain(Seconds lastReport) {
    m_lastReport = lastReport;
    BreakRun();
    m_run.clear();
}

bool RepeatFolder::ContinuesRun(const TraceLine& line) const {
    const bool repeating = m_rounds > 1 || !m_heldBack.empty();
    return repeating && Matches(line, m_run[m_heldBack.size()]);
}

void RepeatFolder::Continue(TraceLine line) {
    m_heldBack.push_back(std::move(line));
    if (m_heldBack.size() < m_run.size()) return;
    m_heldBack.clear();
    ++m_rounds;
}

void RepeatFolder::BreakRun() {
    if (m_rounds > 1) {
        m_write({TraceLevel::Repeat, Format(kRepeatNotes.at(m_run.size() - 1), m_rounds), m_lastReport});
        m_rounds = 1;
        m_run.clear();
    }
    for (TraceLine& line : std::exchange(m_heldBack, {})) {
        m_write(line);
        m_run.push_back(std::move(line));
    }
}

void RepeatFolder::Observe(TraceLine line) {
    while (m_run.size() > kLongestRun) m_run.pop_front();
    const auto same =
        std::find_if(m_run.rbegin(), m_run.rend(), [&](const TraceLine& old) { return Matches(old, line); });
    if (same == m_run.rend()) {
        m_write(line);
        m_run.push_back(std::move(line));
        return;
    }
    m_run.erase(m_run.begin(), std::prev(same.base()));
    Continue(std::move(line));
}

}  // namespace ql
