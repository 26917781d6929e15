/*
 * Works out which filters and blockers concern a client, a server and a service, and caches the
 * result. Edits of filters, blockers and network objects call RulesChanged; the next question that
 * misses the cache rebuilds the index by service and client address, and WorkOut picks from it.
 * The index and the cached policies hold pointers into m_blockers, so an edit that skipped
 * RulesChanged could leave them pointing at moved or erased blockers.
 */
#include "driver/tables/PolicyTable.h"

#include "core/Merged.h"

#include <algorithm>

namespace ql {

// No new revision is needed: a Question carries its service id, and WorkOut does not look at the
// ports.
void PolicyTable::ResetServices() {
    m_ports = {};
}

void PolicyTable::AddService(const DRVSERVICE& service) {
    for (const PortRange range : service.ranges)
        m_ports.Add(service.protocol, range, static_cast<uint32_t>(service.id));
}

// Which objects are plain addresses may change, and with it the index.
NetObjectTable& PolicyTable::EditNetObjects() {
    RulesChanged();
    return m_netObjects;
}

void PolicyTable::RulesChanged() {
    ++m_revision;
    m_indexed = false;
}

void PolicyTable::ResetFilters() {
    m_filters.clear();
    RulesChanged();
}

void PolicyTable::AddFilter(const CaptureFilterRecord& filter) {
    m_filters.insert_or_assign(filter.id, filter);
    RulesChanged();
}

void PolicyTable::SetFilterState(const FilterState& state) {
    if (const auto filter = m_filters.find(state.id); filter != m_filters.end()) filter->second.active = state.active;
    RulesChanged();
}

void PolicyTable::ResetBlockers(std::initializer_list<BlockerKind> kinds) {
    std::erase_if(m_blockers, [kinds](const Blocker& blocker) { return std::ranges::count(kinds, blocker.kind) > 0; });
    RulesChanged();
}

void PolicyTable::AddBlocker(Blocker blocker) {
    m_blockers.push_back(std::move(blocker));
    RulesChanged();
}

void PolicyTable::SetBlockerState(const BlockerState& state) {
    for (Blocker& blocker : m_blockers) {
        if (blocker.eventId == state.eventId && blocker.kind == state.kind) blocker.active = state.active;
    }
    RulesChanged();
}

// The reference points into a cache slot that another question may take over, so it holds only
// until the next call. The whole question is compared, so two that share a slot cost time but do
// not get each other's policy.
const Policy& PolicyTable::CachedPolicy(const Question& question) {
    const StationAddress& client = question.client;
    const StationAddress& server = question.server;
    const uint64_t addresses = uint64_t{client.address.HostOrder()} << 32 | server.address.HostOrder();
    // The factor 3 keeps swapped roles apart: MAC numbers 5 and 7 give 22 one way and 26 the
    // other.
    const uint64_t rest =
        (client.mac.Number() * 3 + server.mac.Number()) << 12 ^ static_cast<uint32_t>(question.serviceId);
    m_lastSlot = KeyedHash(addresses, rest) % kCacheSlots;
    Cached& cached = m_cache[m_lastSlot];
    if (cached.revision != m_revision || cached.question != question) {
        cached.question = question;
        cached.revision = m_revision;
        WorkOut(question, cached.policy);
    }
    return cached.policy;
}

void PolicyTable::IndexByService() {
    m_byService.clear();
    for (const auto& [id, filter] : m_filters) {
        if (!filter.active) continue;
        Candidates& rules = CandidatesFor(filter.serviceId, filter.clientId);
        const bool isEvent = (id & kEventFilterBit) != 0;
        (filter.exclude ? rules.exclusions : isEvent ? rules.events : rules.overrides).push_back(filter);
    }
    // Pass-through blockers get the lower turns, so an exemption is tried before what it exempts
    // from: for block A, pass B and block C, the turns are B 0, A 1, C 2.
    size_t turn = 0;
    for (const bool passThrough : {true, false}) {
        for (const Blocker& blocker : m_blockers) {
            if (blocker.active && blocker.passThrough == passThrough) IndexBlocker(blocker, turn++);
        }
    }
    m_indexed = true;
}

void PolicyTable::IndexBlocker(const Blocker& blocker, size_t turn) {
    auto serverId = blocker.serverId;
    auto serviceId = blocker.serviceId;
    // What the blocker leaves open comes from its event's filter, whether that is active or not.
    // With server or service still open, it is not indexed and cannot hit.
    if (const auto filter = m_filters.find(EventFilterId(blocker.eventId)); filter != m_filters.end()) {
        serverId = serverId.value_or(filter->second.serverId);
        serviceId = serviceId.value_or(filter->second.serviceId);
    }
    if (serverId && serviceId)
        CandidatesFor(*serviceId, blocker.clientId).blockers.push_back({&blocker, *serverId, turn});
}

PolicyTable::Candidates& PolicyTable::CandidatesFor(int32_t serviceId, int32_t clientId) {
    ServiceRules& rules = m_byService[serviceId];
    // WorkOut looks up the client's address directly, so rules for one plain address are not tried
    // for other clients; the rest must be tried for each.
    const auto address = m_netObjects.SoleAddress(clientId);
    return address ? rules.byClientAddress[*address] : rules.forAnyClient;
}

void RequestBlockerTraits::Add(const Blocker& blocker) {
    switch (blocker.kind) {
        case BlockerKind::ProxyText:
            proxySchemes |= SchemeBit(blocker.scheme);
            return;
        case BlockerKind::HttpSize:
            // The lowest limit speaks for all: with limits of 500 and 200, an upload of 300 must
            // still be looked at.
            smallestUpload = std::min(smallestUpload.value_or(UINT32_MAX), blocker.sizeLimit);
            return;
        default:
            anyRequest = true;
    }
}

void PolicyTable::WorkOut(const Question& question, Policy& policy) {
    static const Candidates kNone;
    if (!m_indexed) IndexByService();
    const ServiceRules& rules = m_byService[question.serviceId];
    const auto filed = rules.byClientAddress.find(question.client.address);
    const Candidates& general = rules.forAnyClient;
    const Candidates& own = filed == rules.byClientAddress.end() ? kNone : filed->second;

    const auto concerns = [&](int32_t clientId, int32_t serverId) {
        return m_netObjects.Matches(clientId, question.client) && m_netObjects.Matches(serverId, question.server);
    };
    const auto anyOf = [&](auto list) {
        return std::ranges::any_of(general.*list,
                                   [&](const auto& each) { return concerns(each.clientId, each.serverId); }) ||
               std::ranges::any_of(own.*list, [&](const auto& each) { return concerns(each.clientId, each.serverId); });
    };

    // An override beats an exclusion: with both, excluded is false and parse is true. An exclusion
    // and an event filter without an override set both flags.
    const bool overridden = anyOf(&Candidates::overrides);
    policy.excluded = !overridden && anyOf(&Candidates::exclusions);
    policy.parse = overridden || anyOf(&Candidates::events);
    policy.readsRequests = policy.readsMessages = false;
    policy.blockers.clear();
    policy.blockersWithoutRequest.clear();
    policy.requestTraits = {};

    // Both lists are in the order of trial.
    VisitMerged(general.blockers, own.blockers, &PlacedBlocker::turn, [&](const PlacedBlocker& placed) {
        // The server id is the one worked out by IndexBlocker, as the blocker's own may be empty.
        if (!concerns(placed.blocker->clientId, placed.serverId)) return;
        policy.blockers.push_back(placed.blocker);
        policy.requestTraits.Add(*placed.blocker);
        if (placed.blocker->kind == BlockerKind::SmtpSize) {
            policy.readsMessages = true;
        } else if (placed.blocker->kind != BlockerKind::Connection) {
            policy.readsRequests = true;
            return;
        }
        policy.blockersWithoutRequest.push_back(placed.blocker);
    });
}

}  // namespace ql
