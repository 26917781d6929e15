// A mutex for a lock that several threads take often and hold briefly: taking it while it is free and leaving it
// while nobody waits are one atomic operation each, without a call, and one that finds it taken spins for a moment
// before it sleeps, so that a short wait costs neither thread a system call.
#pragma once

#include <atomic>
#include <cstdint>

namespace ql {

class AdaptiveMutex {
public:
    AdaptiveMutex() = default;
    AdaptiveMutex(const AdaptiveMutex&) = delete;
    AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

    void lock() {
        if (!try_lock()) LockSlowly();
    }
    bool try_lock() {
        uint32_t expected = kFree;
        return m_state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() {
        if (m_state.exchange(kFree, std::memory_order_release) == kAwaited) m_state.notify_one();
    }

private:
    enum State : uint32_t { kFree, kTaken, kAwaited };

    // Tells the processor that this is a spin, so that it spares the other threads of its core.
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // Who sleeps marks the lock as awaited, so that whoever leaves it wakes one sleeper; a thread that takes it after
    // sleeping keeps the mark, as others may still be asleep.
    void LockSlowly() {
        constexpr int kSpins = 100;
        for (int spin = 0; spin < kSpins; ++spin) {
            Pause();
            if (m_state.load(std::memory_order_relaxed) == kFree && try_lock()) return;
        }
        while (m_state.exchange(kAwaited, std::memory_order_acquire) != kFree) {
            m_state.wait(kAwaited, std::memory_order_relaxed);
        }
    }

    std::atomic<uint32_t> m_state = kFree;
};

}  // namespace ql
