#include "store/tree/LevelMap.h"

#include <algorithm>

namespace ql {
namespace {

constexpr size_t kLongestRun = 128;

}  // namespace

const LevelMap::Entry* LevelMap::LowerBound(const SiblingKey& key) const {
    const auto run = std::ranges::lower_bound(m_runs, key, {}, &Run::lastKey);
    return run == m_runs.end() ? nullptr : &*std::ranges::lower_bound(run->entries, key, {}, &Entry::key);
}

void LevelMap::Insert(const Entry& entry) {
    if (m_runs.empty()) m_runs.emplace_back();
    const auto run = std::ranges::lower_bound(m_runs.begin(), m_runs.end() - 1, entry.key, {}, &Run::lastKey);
    std::vector<Entry>& entries = run->entries;
    const auto place = std::ranges::lower_bound(entries, entry.key, {}, &Entry::key);
    if (place != entries.end() && place->key == entry.key) return;
    entries.insert(place, entry);
    run->lastKey = entries.back().key;
    if (entries.size() <= kLongestRun) return;

    const auto middle = entries.begin() + kLongestRun / 2;
    Run front{middle[-1].key, {entries.begin(), middle}};
    entries.erase(entries.begin(), middle);
    m_runs.insert(run, std::move(front));
}

void LevelMap::Erase(const SiblingKey& key) {
    const auto run = std::ranges::lower_bound(m_runs, key, {}, &Run::lastKey);
    if (run == m_runs.end()) return;
    std::erase_if(run->entries, [&](const Entry& entry) { return entry.key == key; });
    if (run->entries.empty())
        m_runs.erase(run);
    else
        run->lastKey = run->entries.back().key;
}

}  // namespace ql
