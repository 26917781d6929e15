// Holds the blockers that actions ask for until the control thread defines them: the executer must not wait for the
// file, and nothing may be written to it while the editor is open.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "actions/RuleDirectory.h"
#include "core/Trace.h"

namespace ql {

class CRulesDB;

class BlockerQueue final : public BlockerDefiner {
public:
    /// `wake` is called on the requesting thread when the queue has work again.
    explicit BlockerQueue(CRulesDB& rules, std::function<void()> wake = {}) : m_rules(rules), m_wake(std::move(wake)) {}

    /// A request that is waiting already is dropped, as is one that finds the queue full.
    void RequestBlocker(CDefineBlockerRequest request) override;
    void DrainBlockerQueue();

private:
    CRulesDB& m_rules;
    const std::function<void()> m_wake;
    TraceThrottle m_fullThrottle;
    std::mutex m_mutex;
    std::vector<CDefineBlockerRequest> m_waiting;
};

}  // namespace ql
