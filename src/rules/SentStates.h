// Remembers which active states the driver has been told, so that only changes are sent.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace ql {

class SentStates {
public:
    /// True when the state is news to the driver.
    bool UpdateActiveState(int32_t id, bool active) {
        const auto [entry, isNew] = m_states.try_emplace(id, active);
        const bool changed = isNew || entry->second != active;
        entry->second = active;
        return changed;
    }

    void Forget() { m_states.clear(); }

private:
    std::unordered_map<int32_t, bool> m_states;
};

}  // namespace ql
