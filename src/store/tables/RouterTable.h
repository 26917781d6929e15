// The MAC addresses that are known to belong to routers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Address.h"

namespace ql {

inline constexpr MacAddress kBroadcastMac{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

#pragma pack(push, 1)
struct RouterEntry {
    MacAddress mac{};     ///< all zero in a free entry
    Ipv4Address ip{};     ///< its own address, zero while unknown
    uint8_t removed = 0;  ///< not zero: the user says that this is no router
};
#pragma pack(pop)
static_assert(sizeof(RouterEntry) == 11);

/// A hash table of fixed size, stored as it is in the station table's file. Its owner locks it.
class RouterTable {
public:
    void Learn(MacAddress mac);
    /// Whether a router sent a frame with a public address that is not its own.
    /// With `learn`, a router without an address takes this one; without it, any router's MAC answers true.
    bool Check(MacAddress mac, Ipv4Address ip, bool learn);
    /// False when the table is full, or the MAC is zero or broadcast.
    bool Add(MacAddress mac, Ipv4Address ip, bool removed);
    bool SetRemoved(MacAddress mac, bool removed);
    void Clear() { m_entries = {}; }
    std::vector<RouterEntry> Entries() const;

private:
    static constexpr size_t kSize = 199;

    RouterEntry* Probe(MacAddress mac);

    std::array<uint8_t, 4> m_used{};  ///< a 32-bit flag, unaligned in the file
    std::array<RouterEntry, kSize> m_entries{};
};
static_assert(sizeof(RouterTable) == 2193);

}  // namespace ql
