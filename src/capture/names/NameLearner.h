// Applies the DNS answers seen on the wire to the stations, the name cache and the domain objects.
#pragma once

#include <string_view>

#include "platform/Address.h"

namespace ql {

class CDnsNameCache;
class CNetObjectList;
class CStationTable;

class NameLearner {
public:
    NameLearner(CStationTable& clients, CStationTable& servers, CDnsNameCache& cache, CNetObjectList& netObjects)
        : m_clients(clients), m_servers(servers), m_cache(cache), m_netObjects(netObjects) {}

    // From any thread. True when the address has no station yet, so that its name went into the cache.
    bool OnDnsAnswer(Ipv4Address address, std::string_view name);

private:
    CStationTable& m_clients;
    CStationTable& m_servers;
    CDnsNameCache& m_cache;
    CNetObjectList& m_netObjects;
};

}  // namespace ql
