// Questions to the system's resolver that a stop request can walk away from.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/Address.h"

namespace ql {

struct HostAnswer {
    enum class Status { Found, TryAgain, Unknown };

    Status status = Status::TryAgain;
    std::string name{};
    std::vector<std::string> aliases{};
    Ipv4Address address{};
};

// The host of an address or, when that is zero, of a name. It may take any time.
using HostLookup = std::function<HostAnswer(Ipv4Address address, const std::string& name)>;

HostAnswer AskSystemResolver(Ipv4Address address, const std::string& name);

// Runs the lookup on a thread of its own; at a stop request it is left to finish alone, and the answer is TryAgain.
HostAnswer LookUpUntilStopped(HostLookup lookup, Ipv4Address address, std::string name, const std::stop_token& stop);

}  // namespace ql
