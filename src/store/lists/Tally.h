// Finds the kind of row that floods a list, so that making room pushes out no rows of rarer kinds.
#pragma once

#include <algorithm>
#include <map>

namespace ql {

template <class Kind>
class Tally {
public:
    void Add(const Kind& kind) { ++m_counts[kind]; }

    Kind Commonest() const {
        if (m_counts.empty()) return {};
        return std::ranges::max_element(m_counts, {}, [](const auto& entry) { return entry.second; })->first;
    }

private:
    std::map<Kind, size_t> m_counts;
};

}  // namespace ql
