#include "capture/names/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

#include "platform/WorkerThread.h"

namespace ql {
namespace {

HostAnswer ToAnswer(const hostent& host) {
    HostAnswer answer{.status = HostAnswer::Status::Found, .name = host.h_name ? host.h_name : ""};
    for (char** alias = host.h_aliases; alias && *alias; ++alias) answer.aliases.emplace_back(*alias);
    if (host.h_addr_list && *host.h_addr_list) {
        std::memcpy(answer.address.bytes.data(), *host.h_addr_list, sizeof answer.address);
    }
    return answer;
}

}  // namespace

// These two calls, unlike their successors, also give a host's aliases.
HostAnswer AskSystemResolver(Ipv4Address address, const std::string& name) {
    std::array<char, 16384> scratch;
    hostent host{};
    hostent* found = nullptr;
    int error = 0;
    if (address.IsZero()) {
        gethostbyname2_r(name.c_str(), AF_INET, &host, scratch.data(), scratch.size(), &found, &error);
    } else {
        gethostbyaddr_r(&address, sizeof address, AF_INET, &host, scratch.data(), scratch.size(), &found, &error);
    }
    if (found) return ToAnswer(*found);
    const bool mayPass = error == TRY_AGAIN || error == NO_DATA || error == NETDB_INTERNAL;
    return {.status = mayPass ? HostAnswer::Status::TryAgain : HostAnswer::Status::Unknown};
}

HostAnswer LookUpUntilStopped(HostLookup lookup, Ipv4Address address, std::string name, const std::stop_token& stop) {
    struct Pending {
        HostAnswer answer;
        Signal answered;
    };
    const auto pending = std::make_shared<Pending>();
    WorkerThread thread =
        StartThread("HostLookup", [pending, lookup = std::move(lookup), address, name = std::move(name)](auto) {
            pending->answer = lookup(address, name);
            pending->answered.Set();
        });
    if (pending->answered.Wait(kForever, stop)) return std::move(pending->answer);
    thread.Abandon();
    return {};
}

}  // namespace ql
