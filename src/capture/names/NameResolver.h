// Names the stations that the tables queue for lookup: from sniffed answers first, else by asking the system.
#pragma once

#include <array>
#include <unordered_map>

#include "capture/names/HostLookup.h"
#include "core/Ids.h"
#include "core/Queue.h"

namespace ql {

class CDnsNameCache;
class CNetObjectList;
class CStationTable;
class Options;
struct StationLookup;

// Works from its construction to its destruction, which no hanging lookup delays.
class NameResolver {
public:
    // Without `lookup` only sniffed names are used, whatever the options say: for a replay of capture files.
    NameResolver(CStationTable& clients, CStationTable& servers, CDnsNameCache& cache, CNetObjectList& netObjects,
                 const Options& options, HostLookup lookup = AskSystemResolver);
    ~NameResolver();

private:
    struct Waiting {
        CStationTable* table;
        StationId station;
    };

    static constexpr size_t kMostNewlyCached = 4096;

    void ResolverThread(const std::stop_token& stop);
    bool MayAsk() const;
    bool ServeOne(CStationTable& table, const std::stop_token& stop);
    void Finish(CStationTable& table, const StationLookup& lookup, const HostAnswer& host);
    void RequeueWaiting(Ipv4Address address);
    void RequeueAllWaiting();

    const std::array<CStationTable*, 2> m_tables;
    CDnsNameCache& m_cache;
    CNetObjectList& m_netObjects;
    const Options& m_options;
    const HostLookup m_lookup;

    Signal m_wake;
    CQueue<Ipv4Address> m_newlyCached{kMostNewlyCached, &m_wake};
    // While the system may not be asked, stations wait here for a sniffed name instead of circling in their queue.
    std::unordered_multimap<Ipv4Address, Waiting> m_waiting;
    WorkerThread m_thread;
};

}  // namespace ql
