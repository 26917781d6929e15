// The events that concern one parser, in the order in which they are tried.
#pragma once

#include "rules/ParserEntry.h"
#include "rules/QZEvent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ql {

class CEventTable;

/// Never changed: loading makes a new list, and a session holds on to the one that it chose its candidates from.
using RuleList = std::shared_ptr<const std::vector<EventPtr>>;

class ParserRules {
public:
    /// From any thread.
    void LoadRules(const CEventTable& events, ParserId parser);
    /// While the thread is not running.
    void FreeRules() {
        Publish({});
        Current();
    }

    /// For the parser's thread; takes no lock while nothing changes.
    const RuleList& Current();

private:
    void Publish(std::vector<EventPtr> events);

    RuleList m_current = std::make_shared<std::vector<EventPtr>>();
    std::mutex m_mutex;
    RuleList m_loaded;
    std::atomic<bool> m_changed = false;
};

}  // namespace ql
