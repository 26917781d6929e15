#include "store/activity/ActivityTree.h"

#include <algorithm>

namespace ql {
namespace {

constexpr Seconds kPauseThatEndsAWindow = 120;
constexpr Seconds kIdleTime = 600;
constexpr size_t kLeavesAlwaysKept = 100;
constexpr size_t kNodesOfARecord = 3;
constexpr size_t kRemovalsRemembered = 65'536;

void Add(uint32_t& counter, uint32_t amount) {
    counter = Saturate32(uint64_t{counter} + amount);
}

ServiceKey ServiceOf(const ActivityRecord& record) {
    if (record.serviceKey == -1) return ServiceKey::OfPorts(record.protocol, record.serverPort, record.clientPort);
    if (record.keyIsSessionType) return ServiceKey::OfSessionType(record.protocol, SessionType{record.serviceKey});
    return ServiceKey::OfService(record.protocol, record.serviceKey);
}

void CountTraffic(ActivityCounters& counters, const ActivityRecord& record, Seconds now) {
    if (counters.lastTime + kPauseThatEndsAWindow < now || counters.windowStart == 0) {
        counters.windowStart = static_cast<uint32_t>(now);
        counters.windowPackets = counters.windowBytes = 0;
    }
    counters.lastTime = static_cast<uint32_t>(now);
    const uint32_t packets = record.mark == SessionMark::Closing ? 0 : 1;
    const uint32_t bytes = record.mark == SessionMark::Traffic ? record.bytes : 0;
    Add(counters.packets, packets);
    Add(counters.windowPackets, packets);
    Add(counters.bytes, bytes);
    Add(counters.windowBytes, bytes);
}

/// What a record does to the connections of its service.
struct ConnectionChange {
    uint32_t opened = 0;
    uint32_t settled = 0;
    uint32_t closed = 0;

    static ConnectionChange Of(const ActivityRecord& record, uint32_t pending) {
        if (record.mark == SessionMark::Traffic) return {.settled = pending, .closed = pending};
        if (record.mark == SessionMark::Closing) return {.settled = std::min(pending, 1u), .closed = 1};
        return {.opened = 1};
    }

    void ApplyTo(ActivityCounters& counters) const {
        Add(counters.pending, opened);
        counters.pending -= std::min(counters.pending, settled);
        Add(counters.closed, closed);
    }
};

}  // namespace

ActivitySample ActivityTree::Count(const ActivityRecord& record, Seconds now) {
    MakeRoom();
    Branch& client = BranchOf(nullptr, record.client);
    Branch& server = BranchOf(&client, record.server);
    const ServiceKey service = ServiceOf(record);

    const auto known = m_byService.find(LeafKey(server, service));
    const bool isNew = known == m_byService.end();
    if (isNew) {
        Leaf leaf{
            .server = &server, .service = service, .clientPort = record.clientPort, .serverPort = record.serverPort};
        Leaf* const request = record.mark == SessionMark::Opening ? nullptr : FindReverseLeaf(leaf);
        leaf.isReply = request != nullptr;
        // A refusal, too, answers a request.
        if (request) Settle(*request);
        AddLeaf(leaf);
    } else {
        m_leaves.splice(m_leaves.end(), m_leaves, known->second);
    }
    Leaf& leaf = m_leaves.back();
    leaf.revision = m_revision.Next();

    const auto change = ConnectionChange::Of(record, leaf.counters.pending);
    AddToSums(leaf, -1);
    change.ApplyTo(leaf.counters);
    CountTraffic(leaf.counters, record, now);
    AddToSums(leaf, +1);
    // One request each to many ports is a scan, or just bad luck, and not a flood of half-open connections.
    const bool askedBefore = !isNew || LeavesOfPort(leaf) > 1;
    for (Branch* branch : {&server, &client}) {
        if (askedBefore || branch->counters.lastTime == 0) change.ApplyTo(branch->counters);
        CountTraffic(branch->counters, record, now);
    }

    ActivitySample sample = SampleOf(leaf, record, now);
    const Branch* asker = record.isIcmpAnswer ? FindReverseBranch(server) : nullptr;
    sample.isAskedFor = asker && leaf.counters.windowPackets <= asker->counters.packets;
    return sample;
}

ActivitySample ActivityTree::SampleOf(const Leaf& leaf, const ActivityRecord& record, Seconds now) const {
    const Branch& server = *leaf.server;
    ActivitySample sample{.now = now,
                          .windowStart = leaf.counters.windowStart,
                          .client = record.client,
                          .server = record.server,
                          .serverPort = record.serverPort,
                          .protocol = record.protocol,
                          .windowPackets = leaf.counters.windowPackets,
                          .windowBytes = leaf.counters.windowBytes,
                          .halfOpenSessions = server.counters.pending};
    if (record.protocol == IpProtocol::Tcp) {
        sample.serverPorts = server.tcpPorts;
        if (record.mark == SessionMark::Opening) sample.clientPorts = LeavesOfPort(leaf);
        sample.tcpSessions = server.tcpSessions;
        sample.serverWindowBytes = server.windowBytes;
    } else if (record.protocol == IpProtocol::Udp) {
        sample.serverPorts = server.udpPorts;
    } else if (record.protocol == IpProtocol::Icmp) {
        sample.icmpTargets = server.parent->icmpChildren;
    }
    return sample;
}

ActivityTree::Key ActivityTree::LeafKey(const Branch& server, ServiceKey service) {
    return {&server, uint64_t{service.flags} << 32 | service.key};
}

ActivityTree::Key ActivityTree::PortKey(const Leaf& leaf) {
    return {leaf.server, static_cast<uint64_t>(leaf.service.Protocol()) << 16 | leaf.serverPort};
}

uint32_t ActivityTree::LeavesOfPort(const Leaf& leaf) const {
    const auto found = m_leavesOfPort.find(PortKey(leaf));
    return found == m_leavesOfPort.end() ? 0 : found->second;
}

ActivityTree::Branch* ActivityTree::FindBranch(const Branch* parent, const ActivityStation& station) {
    if (const auto found = m_branches.find({parent, station.address.HostOrder()}); found != m_branches.end())
        return found->second.get();
    if (station.id == kNoStation) return nullptr;
    const auto found = m_byStation.find({parent, static_cast<uint32_t>(station.id)});
    return found == m_byStation.end() ? nullptr : found->second;
}

ActivityTree::Branch& ActivityTree::BranchOf(Branch* parent, const ActivityStation& station) {
    if (Branch* known = FindBranch(parent, station)) return *known;
    auto& slot = m_branches[{parent, station.address.HostOrder()}];
    slot = std::make_unique<Branch>(Branch{.parent = parent, .station = station});
    Branch& branch = *slot;
    if (station.id != kNoStation) m_byStation[{parent, static_cast<uint32_t>(station.id)}] = &branch;
    if (parent) ++parent->children;
    return branch;
}

ActivityTree::Branch* ActivityTree::FindReverseBranch(const Branch& server) {
    // Clients and servers are numbered apart, so only the addresses can be turned round.
    const Branch* client = FindBranch(nullptr, {.address = server.station.address});
    return client ? FindBranch(client, {.address = server.parent->station.address}) : nullptr;
}

ActivityTree::Leaf* ActivityTree::FindReverseLeaf(const Leaf& leaf) {
    if (leaf.service.IsKnown() || leaf.service.Protocol() == IpProtocol::Icmp) return nullptr;
    const Branch* server = FindReverseBranch(*leaf.server);
    const auto reverse = ServiceKey::OfPorts(leaf.service.Protocol(), leaf.clientPort, leaf.serverPort);
    const auto found = server ? m_byService.find(LeafKey(*server, reverse)) : m_byService.end();
    return found == m_byService.end() ? nullptr : &*found->second;
}

void ActivityTree::Settle(Leaf& leaf) {
    const ConnectionChange change{.settled = leaf.counters.pending, .closed = leaf.counters.pending};
    AddToSums(leaf, -1);
    for (ActivityCounters* counters : {&leaf.counters, &leaf.server->counters, &leaf.server->parent->counters})
        change.ApplyTo(*counters);
    AddToSums(leaf, +1);
}

void ActivityTree::AddLeaf(Leaf leaf) {
    leaf.id = ++m_lastId;
    m_byService[LeafKey(*leaf.server, leaf.service)] = m_leaves.insert(m_leaves.end(), leaf);
    ++leaf.server->children;
    CountPort(leaf, +1);
    AddToSums(leaf, +1);
}

void ActivityTree::AddToSums(const Leaf& leaf, int sign) {
    if (leaf.isReply) return;
    const ActivityCounters& counters = leaf.counters;
    leaf.server->windowBytes += sign * int64_t{counters.windowBytes};
    if (leaf.service.Protocol() == IpProtocol::Tcp)
        leaf.server->tcpSessions += sign * std::max<int64_t>(int64_t{counters.closed} + counters.pending, 1);
}

void ActivityTree::CountPort(const Leaf& leaf, int sign) {
    Branch& server = *leaf.server;
    const IpProtocol protocol = leaf.service.Protocol();
    const auto crossesZero = [sign](uint32_t& count) { return (count += sign) == (sign > 0 ? 1 : 0); };

    if (protocol == IpProtocol::Icmp) {
        if (crossesZero(server.icmpChildren)) server.parent->icmpChildren += sign;
    } else if (!leaf.isReply && (protocol == IpProtocol::Tcp || protocol == IpProtocol::Udp)) {
        const Key port = PortKey(leaf);
        if (!crossesZero(m_leavesOfPort[port])) return;
        (protocol == IpProtocol::Tcp ? server.tcpPorts : server.udpPorts) += sign;
        if (sign < 0) m_leavesOfPort.erase(port);
    }
}

void ActivityTree::RemoveOldest() {
    const Leaf& leaf = m_leaves.front();
    Branch* branch = leaf.server;
    AddToSums(leaf, -1);
    CountPort(leaf, -1);
    for (Branch* above : {branch, branch->parent})
        ConnectionChange{.settled = leaf.counters.pending}.ApplyTo(above->counters);
    m_byService.erase(LeafKey(*branch, leaf.service));
    NoteRemoval(leaf.id);
    m_leaves.pop_front();

    while (branch && --branch->children == 0) {
        const ActivityStation station = branch->station;
        branch = branch->parent;
        m_byStation.erase({branch, static_cast<uint32_t>(station.id)});
        m_branches.erase({branch, station.address.HostOrder()});
    }
}

void ActivityTree::NoteRemoval(uint64_t id) {
    m_removals.push_back({m_revision.Next(), id});
    if (m_removals.size() <= kRemovalsRemembered) return;
    m_forgottenRemoval = m_removals.front().revision;
    m_removals.pop_front();
}

void ActivityTree::MakeRoom() {
    while (NodeCount() + kNodesOfARecord > kMaxNodes) RemoveOldest();
}

std::vector<ActivityRow> ActivityTree::RemoveIdle(Seconds now) {
    std::vector<ActivityRow> removed;
    while (m_leaves.size() > kLeavesAlwaysKept && now - m_leaves.front().counters.lastTime >= kIdleTime) {
        removed.push_back(RowOf(m_leaves.front()));
        RemoveOldest();
    }
    return removed;
}

ActivityRow ActivityTree::RowOf(const Leaf& leaf) {
    return {.id = leaf.id,
            .client = leaf.server->parent->station,
            .server = leaf.server->station,
            .service = leaf.service,
            .clientPort = leaf.clientPort,
            .serverPort = leaf.serverPort,
            .packets = leaf.counters.packets,
            .bytes = leaf.counters.bytes};
}

Changes<ActivityRow> ActivityTree::ChangesSince(RevisionNumber seen) const {
    auto changes = m_revision.Since<ActivityRow>(seen < m_forgottenRemoval ? 0 : seen);
    for (auto leaf = m_leaves.rbegin(); leaf != m_leaves.rend() && (changes.whole || leaf->revision > seen); ++leaf)
        changes.rows.push_back(RowOf(*leaf));
    std::ranges::reverse(changes.rows);
    if (changes.whole) return changes;
    for (auto removal = m_removals.rbegin(); removal != m_removals.rend() && removal->revision > seen; ++removal)
        changes.gone.push_back(removal->id);
    return changes;
}

std::vector<StoredActivity> ActivityTree::Export() const {
    std::vector<StoredActivity> stored;
    stored.reserve(m_leaves.size());
    for (const Leaf& leaf : m_leaves)
        stored.push_back({RowOf(leaf), leaf.server->parent->counters, leaf.server->counters, leaf.counters});
    return stored;
}

void ActivityTree::Restore(std::span<const StoredActivity> leaves) {
    const uint64_t lastId = m_lastId;
    const RevisionCounter revision = m_revision;
    *this = {};
    m_revision = revision;
    m_revision.Restart();
    m_lastId = lastId;
    for (const auto& [row, clientCounters, serverCounters, counters] : leaves) {
        MakeRoom();
        Branch& client = BranchOf(nullptr, row.client);
        Branch& server = BranchOf(&client, row.server);
        if (m_byService.contains(LeafKey(server, row.service))) continue;
        client.counters = clientCounters;
        server.counters = serverCounters;
        Leaf leaf{
            .server = &server, .service = row.service, .clientPort = row.clientPort, .serverPort = row.serverPort};
        leaf.counters = counters;
        leaf.isReply = FindReverseLeaf(leaf) != nullptr;
        AddLeaf(leaf);
    }
    m_leaves.sort([](const Leaf& a, const Leaf& b) { return a.counters.lastTime < b.counters.lastTime; });
}

}  // namespace ql
