#include "driver/tables/PolicyTable.h"

#include <algorithm>

namespace ql {

void PolicyTable::ResetServices() {
    m_ports = {};
}

void PolicyTable::AddService(const DRVSERVICE& service) {
    for (const PortRange range : service.ranges)
        m_ports.Add(service.protocol, range, static_cast<uint32_t>(service.id));
}

NetObjectTable& PolicyTable::EditNetObjects() {
    ++m_revision;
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

const Policy& PolicyTable::PolicyFor(const StationAddress& client, const StationAddress& server, int32_t serviceId) {
    const Question question{client, server, serviceId};
    const uint64_t addresses = uint64_t{client.address.HostOrder()} << 32 | server.address.HostOrder();
    const uint64_t rest = (client.mac.Number() * 3 + server.mac.Number()) << 12 ^ static_cast<uint32_t>(serviceId);
    Cached& cached = m_cache[KeyedHash(addresses, rest) % kCacheSlots];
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
        ServiceRules& rules = m_byService[filter.serviceId];
        const bool isEvent = (id & kEventFilterBit) != 0;
        (filter.exclude ? rules.exclusions : isEvent ? rules.events : rules.overrides).push_back(filter);
    }
    for (const bool passThrough : {true, false}) {
        for (const Blocker& blocker : m_blockers) {
            if (blocker.active && blocker.passThrough == passThrough) IndexBlocker(blocker);
        }
    }
    m_indexed = true;
}

void PolicyTable::IndexBlocker(const Blocker& blocker) {
    auto serverId = blocker.serverId;
    auto serviceId = blocker.serviceId;
    if (const auto filter = m_filters.find(EventFilterId(blocker.eventId)); filter != m_filters.end()) {
        serverId = serverId.value_or(filter->second.serverId);
        serviceId = serviceId.value_or(filter->second.serviceId);
    }
    if (serverId && serviceId) m_byService[*serviceId].blockers.push_back({&blocker, *serverId});
}

void PolicyTable::WorkOut(const Question& question, Policy& policy) {
    if (!m_indexed) IndexByService();
    const ServiceRules& rules = m_byService[question.serviceId];
    const auto concerns = [&](int32_t clientId, int32_t serverId) {
        return m_netObjects.Matches(clientId, question.client) && m_netObjects.Matches(serverId, question.server);
    };
    const auto anyOf = [&](const std::vector<CaptureFilterRecord>& filters) {
        return std::ranges::any_of(filters, [&](const auto& each) { return concerns(each.clientId, each.serverId); });
    };

    const bool overridden = anyOf(rules.overrides);
    policy.excluded = !overridden && anyOf(rules.exclusions);
    policy.parse = overridden || anyOf(rules.events);
    policy.readsRequests = policy.readsMessages = false;
    policy.blockers.clear();
    for (const auto& [blocker, serverId] : rules.blockers) {
        if (!concerns(blocker->clientId, serverId)) continue;
        policy.blockers.push_back(blocker);
        if (blocker->kind == BlockerKind::SmtpSize) {
            policy.readsMessages = true;
        } else if (blocker->kind != BlockerKind::Connection) {
            policy.readsRequests = true;
        }
    }
}

}  // namespace ql
