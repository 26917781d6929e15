#include "platform/Clock.h"

#include <array>
#include <atomic>
#include <clocale>

namespace ql {
namespace {

constexpr Seconds kRunning = -1;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kNsPerMs = 1'000'000;

std::atomic<Seconds> g_stoppedAt = kRunning;
std::atomic<int64_t> g_advancedMs = 0;
std::atomic<int64_t> g_dayAdvancedMs = 0;

timespec Read(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return time;
}

}  // namespace

Seconds Clock::Now() {
    const Seconds stopped = g_stoppedAt.load(std::memory_order_relaxed);
    const Seconds base = stopped == kRunning ? Read(CLOCK_REALTIME_COARSE).tv_sec : stopped;
    return base + g_dayAdvancedMs.load(std::memory_order_relaxed) / kMsPerSecond;
}

Duration Clock::Monotonic() {
    const timespec time = Read(CLOCK_MONOTONIC_COARSE);
    return Duration(time.tv_sec * kMsPerSecond + time.tv_nsec / kNsPerMs +
                    g_advancedMs.load(std::memory_order_relaxed));
}

void Clock::Set(Seconds now) {
    g_dayAdvancedMs = 0;
    g_stoppedAt = now;
}

void Clock::Advance(Duration step) {
    g_advancedMs += step.count();
    g_dayAdvancedMs += step.count();
}

void Clock::Reset() {
    Set(kRunning);
}

std::tm LocalTime(Seconds time) {
    const time_t seconds = time;
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string FormatLocalTime(Seconds time, const char* format) {
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::tm local = LocalTime(time);
    std::array<char, 128> text{};
    return {text.data(), strftime_l(text.data(), text.size(), format, &local, plain)};
}

}  // namespace ql
