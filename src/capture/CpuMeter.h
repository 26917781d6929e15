// Tells how busy one thread is, to any thread that asks.
#pragma once

#include <mutex>

#include "platform/ThreadTimes.h"

namespace ql {

class CpuMeter {
public:
    // Milliseconds of processor time per second.
    struct Load {
        uint32_t user = 0;
        uint32_t kernel = 0;
    };

    // For a new thread.
    void Restart();
    // By the measured thread, as often as it likes: it asks the system only a few times a second.
    void Publish();
    // Since the last call; 0 within the same second.
    Load Measure();

private:
    struct Sample {
        ThreadTimes times{};
        Duration at{};
    };

    std::mutex m_mutex;
    Sample m_published;
    Sample m_measured;
};

}  // namespace ql
