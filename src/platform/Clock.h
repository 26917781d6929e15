// The time of day and the steady time, cheap enough to ask per frame, and settable by tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace ql {

using namespace std::chrono_literals;

/// Seconds since 1970.
using Seconds = int64_t;
using Duration = std::chrono::milliseconds;

/// Cut toward zero.
constexpr int64_t WholeDays(Seconds span) {
    return span / (24 * 60 * 60);
}

class Clock {
public:
    static Seconds Now();
    /// Time since an arbitrary start that never goes back; a few milliseconds coarse.
    static Duration Monotonic();

    /// For tests: stops the time of day at this value.
    static void Set(Seconds now);
    /// For tests: moves both times forward.
    static void Advance(Duration step);
    /// For tests: back to the machine's time of day.
    static void Reset();
};

std::tm LocalTime(Seconds time);
/// The local time in a strftime format, with the names of the C locale.
std::string FormatLocalTime(Seconds time, const char* format);

}  // namespace ql
