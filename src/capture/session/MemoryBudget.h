// Counts the memory that one parser's sessions hold, against a limit that all parsers share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ql {

/// For the parser's thread only.
class MemoryBudget {
public:
    /// `shares`: how many budgets the parser splits its sessions over.
    MemoryBudget(std::atomic<int64_t>& total, int64_t limit, int64_t shares = 1)
        : m_total(total), m_limit(limit), m_spared(limit / kFairShares / shares) {}
    ~MemoryBudget() { m_total -= m_published; }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    int64_t Used() const { return m_used; }
    /// Sessions should keep no more in memory than they must.
    bool IsTight() const { return Total() > m_limit / 2; }
    /// Sessions must go. A parser that holds little is spared, so that a flood on one service does not starve the rest.
    bool IsExceeded() const { return Total() > m_limit && m_used > m_spared; }

    void Add(int64_t bytes) {
        m_used += bytes;
        if (std::abs(m_used - m_published) < kPublishStep) return;
        m_total += m_used - m_published;
        m_published = m_used;
    }

private:
    static constexpr int64_t kFairShares = 24;
    static constexpr int64_t kPublishStep = 256 << 10;  ///< keeps the threads off the shared counter

    int64_t Total() const { return m_total.load(std::memory_order_relaxed) + m_used - m_published; }

    std::atomic<int64_t>& m_total;
    const int64_t m_limit;
    const int64_t m_spared;
    int64_t m_used = 0;
    int64_t m_published = 0;
};

/// One holder's part of a budget, given back with its end.
class MemoryCharge {
public:
    explicit MemoryCharge(MemoryBudget& budget) : m_budget(budget) {}
    ~MemoryCharge() { Set(0); }
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;

    void Set(size_t bytes) {
        m_budget.Add(static_cast<int64_t>(bytes) - m_bytes);
        m_bytes = static_cast<int64_t>(bytes);
    }
    const MemoryBudget& Budget() const { return m_budget; }

private:
    MemoryBudget& m_budget;
    int64_t m_bytes = 0;
};

}  // namespace ql
