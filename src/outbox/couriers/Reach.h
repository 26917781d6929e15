// How couriers get at their receivers: by address, or through another program.
#pragma once

#include "outbox/Attempt.h"
#include "platform/Process.h"

namespace ql {

// Of "host" or "host:port". Throws Error.
Endpoint ResolveReceiver(std::string_view receiver, uint16_t usualPort);

// Throws Error, with what the program said, unless it succeeds in time.
void RunCourier(const ProgramCall& call, const Attempt& attempt);

}  // namespace ql
