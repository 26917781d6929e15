// What the system knows of the calling thread: its id and the processor time that it has used.
#pragma once

#include "platform/Clock.h"

namespace ql {

struct ThreadTimes {
    Duration user{};
    Duration kernel{};
};

ThreadTimes CurrentThreadTimes();
int CurrentThreadId();

}  // namespace ql
