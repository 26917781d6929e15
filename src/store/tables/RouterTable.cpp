/*
 * Keeps the MACs of routers in a fixed hash table and judges by them whether a frame's public
 * address came through a router. Probe finds the slot for lookups and changes alike; entries are
 * flagged but not taken out singly, so a free slot ends its search. Learn enters a MAC without an
 * address, and Check may fill that in later.
 */
#include "store/tables/RouterTable.h"

#include <algorithm>

#include "core/Trace.h"
#include "store/MyNetwork.h"

namespace ql {

// The MAC's entry, else the free one where it belongs; null when the table is full or the MAC is no station's.
RouterEntry* RouterTable::Probe(MacAddress mac) {
    if (mac.IsZero() || mac == kBroadcastMac) return nullptr;
    // Starts at the last byte and walks downwards, round the end: a last byte of 200 gives slots
    // 1, 0, 198 and so on.
    for (size_t step = 0; step < kSize; ++step) {
        RouterEntry& entry = m_entries[(mac.bytes.back() + kSize - step) % kSize];
        if (entry.mac == mac || entry.mac.IsZero()) return &entry;
    }
    return nullptr;
}

void RouterTable::Learn(MacAddress mac) {
    RouterEntry* entry = Probe(mac);
    if (!entry || entry->mac == mac) return;
    *entry = {.mac = mac};
    m_used = {1};
    TraceWrite("MacAddr %s added to router table\r\n", mac);
}

bool RouterTable::Check(MacAddress mac, Ipv4Address ip, bool learn) {
    if (IsPrivateAddress(ip)) return false;
    RouterEntry* entry = Probe(mac);
    if (!entry || entry->mac != mac || entry->removed) return false;
    if (!learn) return true;
    if (entry->ip.IsZero()) {
        entry->ip = ip;
        TraceWrite("IP Addr %s defined for router %s added to router table\r\n", ip, mac);
    }
    return entry->ip != ip;
}

bool RouterTable::Add(MacAddress mac, Ipv4Address ip, bool removed) {
    RouterEntry* entry = Probe(mac);
    if (!entry) return false;
    // Learn marks the table as used and traces a new MAC; the assignment after it then sets all
    // three fields.
    Learn(mac);
    *entry = {mac, ip, removed};
    return true;
}

bool RouterTable::SetRemoved(MacAddress mac, bool removed) {
    RouterEntry* entry = Probe(mac);
    if (!entry || entry->mac != mac) return false;
    entry->removed = removed;
    return true;
}

std::vector<RouterEntry> RouterTable::Entries() const {
    std::vector<RouterEntry> used;
    std::ranges::copy_if(m_entries, std::back_inserter(used), [](const auto& entry) { return !entry.mac.IsZero(); });
    return used;
}

}  // namespace ql
