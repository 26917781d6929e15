#include "capture/names/NameLearner.h"

#include "capture/names/DnsNameCache.h"
#include "rules/NetObjectList.h"
#include "store/tables/StationTable.h"

namespace ql {

bool NameLearner::OnDnsAnswer(Ipv4Address address, std::string_view name) {
    if (address.IsZero() || name.empty()) return false;
    m_netObjects.UpdateDomainObjects(name, address);

    const bool isClient = m_clients.FindByIP(address, name) != kNoStation;
    const bool isServer = m_servers.FindByIP(address, name) != kNoStation;
    return !isClient && !isServer && m_cache.Add(address, name);
}

}  // namespace ql
