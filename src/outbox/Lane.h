// The queue and the thread that serve one receiver of the outbox.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "outbox/Attempt.h"
#include "platform/Locked.h"
#include "platform/WorkerThread.h"

namespace ql {

struct Delivery {
    std::string summary;
    std::function<void(const Attempt&)> send;
    bool retried = true;
    bool idempotent = false;  // while one with the same summary waits, another adds nothing
    int failures = 0;
    std::string lastFailure;
};

struct WaitingDelivery {
    std::string receiver;
    std::string summary;
    int failures = 0;
    std::string lastFailure;
};

// Shared with the lanes' threads, one of which may outlive the outbox when it hangs in foreign code.
struct OutboxState {
    Locked<OutboxSettings> settings;
    OwnTraffic ownTraffic;
    FailureTrace failures;
};

class Lane {
public:
    static constexpr size_t kMostWaiting = 10'000;

    Lane(std::string receiver, std::shared_ptr<OutboxState> outbox);

    bool Add(Delivery delivery);
    void ListInto(std::vector<WaitingDelivery>& waiting) const;

    // From now on nothing waits for its time, and nothing is retried.
    void BeginLastRound();
    // Gives up what is left at the deadline.
    void Finish(Duration deadline);

private:
    class Queue;

    std::shared_ptr<Queue> m_queue;
    WorkerThread m_thread;
};

}  // namespace ql
