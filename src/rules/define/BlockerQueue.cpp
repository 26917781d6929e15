#include "rules/define/BlockerQueue.h"

#include <algorithm>

#include "rules/RulesDB.h"

namespace ql {
namespace {

// Traffic can ask for blockers faster than the file takes them.
constexpr size_t kMaxWaiting = 1000;

}  // namespace

void BlockerQueue::RequestBlocker(CDefineBlockerRequest request) {
    std::unique_lock lock(m_mutex);
    if (std::ranges::find(m_waiting, request) != m_waiting.end()) return;
    if (m_waiting.size() >= kMaxWaiting) {
        if (m_fullThrottle.Allow())
            TraceWrite("Error: too many blockers wait to be defined; requests are dropped.\r\n");
        return;
    }
    m_waiting.push_back(std::move(request));
    const bool isFirst = m_waiting.size() == 1;
    lock.unlock();
    if (isFirst && m_wake) m_wake();
}

void BlockerQueue::DrainBlockerQueue() {
    std::unique_lock lock(m_mutex);
    const std::vector<CDefineBlockerRequest> requests = std::exchange(m_waiting, {});
    lock.unlock();
    for (const CDefineBlockerRequest& request : requests) {
        m_rules.ActionDefineBlocker(request.client, request.server, request.service, request.message);
    }
}

}  // namespace ql
