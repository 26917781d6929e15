#include "capture/names/NameResolver.h"

#include "capture/names/DnsNameCache.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "platform/ThreadTimes.h"
#include "rules/NetObjectList.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr Duration kRetryPause = 200ms;
constexpr Duration kOptionPollPeriod = 1s;

}  // namespace

NameResolver::NameResolver(CStationTable& clients, CStationTable& servers, CDnsNameCache& cache,
                           CNetObjectList& netObjects, const Options& options, HostLookup lookup)
    : m_tables{&clients, &servers},
      m_cache(cache),
      m_netObjects(netObjects),
      m_options(options),
      m_lookup(std::move(lookup)) {
    for (CStationTable* table : m_tables) table->SetLookupListener([this] { m_wake.Set(); });
    m_cache.SetListener([this](Ipv4Address address) { m_newlyCached.InsertTail(address); });
    m_thread = StartThread("Resolver", [this](const std::stop_token& stop) { ResolverThread(stop); });
}

NameResolver::~NameResolver() {
    m_thread.Stop();
    for (CStationTable* table : m_tables) table->SetLookupListener({});
    m_cache.SetListener({});
    RequeueAllWaiting();
}

void NameResolver::ResolverThread(const std::stop_token& stop) {
    TraceWrite("Resolver thread started. ID = %x\r\n", CurrentThreadId());
    while (!stop.stop_requested()) {
        for (const Ipv4Address address : m_newlyCached.RemoveAll()) RequeueWaiting(address);
        if (MayAsk()) RequeueAllWaiting();

        bool served = false;
        for (CStationTable* table : m_tables) served |= ServeOne(*table, stop);
        if (!served) m_wake.Wait(kOptionPollPeriod, stop);
    }
}

bool NameResolver::MayAsk() const {
    return m_lookup && m_options.activeDnsResolving;
}

bool NameResolver::ServeOne(CStationTable& table, const std::stop_token& stop) {
    const auto lookup = table.TakeLookup();
    if (!lookup) return false;

    if (auto name = m_cache.GetName(lookup->ip)) {
        Finish(table, *lookup, {.name = std::move(*name)});
    } else if (!MayAsk()) {
        m_waiting.emplace(lookup->ip, Waiting{&table, lookup->id});
    } else if (const HostAnswer host = LookUpUntilStopped(m_lookup, lookup->ip, lookup->name, stop);
               host.status == HostAnswer::Status::Found) {
        Finish(table, *lookup, host);
    } else if (host.status == HostAnswer::Status::TryAgain &&
               (m_options.multipleResolvingAttempts || stop.stop_requested())) {
        table.RequeueLookup(lookup->id);
        SleepFor(kRetryPause, stop);
    }
    return true;
}

void NameResolver::Finish(CStationTable& table, const StationLookup& lookup, const HostAnswer& host) {
    // The table may have been cleared, and the id given to another station, while the lookup ran.
    const auto station = table.GetStation(lookup.id);
    if (!station || station->ip != lookup.ip) return;

    const bool byName = lookup.ip.IsZero();
    if (byName) {
        table.FinishLookup(lookup.id, host.address);
    } else {
        table.FinishLookup(lookup.id, host.name);
    }
    const Ipv4Address address = byName ? host.address : lookup.ip;
    m_netObjects.UpdateDomainObjects(host.name, address);
    for (const std::string& alias : host.aliases) m_netObjects.UpdateDomainObjects(alias, address);
}

void NameResolver::RequeueWaiting(Ipv4Address address) {
    while (const auto waiting = m_waiting.extract(address)) {
        waiting.mapped().table->RequeueLookup(waiting.mapped().station);
    }
}

void NameResolver::RequeueAllWaiting() {
    while (!m_waiting.empty()) RequeueWaiting(m_waiting.begin()->first);
}

}  // namespace ql
