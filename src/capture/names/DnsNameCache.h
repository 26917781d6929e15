// The names that recent DNS answers gave to addresses which had no station yet.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Address.h"

namespace ql {

// Locks itself.
class CDnsNameCache {
public:
    static constexpr size_t kCapacity = 500;
    static constexpr size_t kMaxName = 511;

    // An address keeps its first name until it is the oldest of a full cache. False when nothing was added.
    bool Add(Ipv4Address address, std::string_view name);
    std::optional<std::string> GetName(Ipv4Address address) const;

    // `added` is called under the cache's lock for each new entry.
    void SetListener(std::function<void(Ipv4Address)> added);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<Ipv4Address, std::string> m_names;
    std::deque<Ipv4Address> m_oldestFirst;
    std::function<void(Ipv4Address)> m_added;
};

}  // namespace ql
