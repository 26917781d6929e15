#include "platform/ThreadTimes.h"

#include <sys/resource.h>
#include <unistd.h>

namespace ql {
namespace {

Duration ToDuration(const timeval& time) {
    return std::chrono::duration_cast<Duration>(std::chrono::seconds(time.tv_sec) +
                                                std::chrono::microseconds(time.tv_usec));
}

}  // namespace

ThreadTimes CurrentThreadTimes() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {ToDuration(usage.ru_utime), ToDuration(usage.ru_stime)};
}

int CurrentThreadId() {
    return gettid();
}

}  // namespace ql
