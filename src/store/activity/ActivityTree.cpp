/*
 * Counts traffic records in a tree of clients, their servers and the services between them, and
 * draws from it samples for an observer, rows for windows and leaves for storage. Count finds or
 * makes the two branches and the leaf, updates the counters and answers with a sample. The leaves
 * are in one list, the most recently counted last, and removal, idle cleanup and change queries
 * rely on that order. Totals at the branches are kept up to date by taking a leaf's share out
 * before a change and putting it back after.
 */
#include "store/activity/ActivityTree.h"

#include <algorithm>

namespace ql {
namespace {

constexpr Seconds kPauseThatEndsAWindow = 120;
constexpr Seconds kIdleTime = 600;
constexpr size_t kLeavesAlwaysKept = 100;
// A record may need a new client, a new server and a new leaf.
constexpr size_t kNodesOfARecord = 3;
constexpr size_t kRemovalsRemembered = 65'536;

void Add(uint32_t& counter, uint64_t amount) {
    counter = Saturate32(uint64_t{counter} + amount);
}

ServiceKey ServiceOf(const ActivityRecord& record) {
    if (record.serviceKey == -1) return ServiceKey::OfPorts(record.protocol, record.serverPort, record.clientPort);
    if (record.keyIsSessionType) return ServiceKey::OfSessionType(record.protocol, SessionType{record.serviceKey});
    return ServiceKey::OfService(record.protocol, record.serviceKey);
}

/// What a record adds: a closing record is no packet, and only traffic records carry bytes.
struct Increment {
    uint32_t packets = 0;
    uint32_t bytes = 0;
    int32_t mark = 0;

    static Increment Of(const ActivityRecord& record) {
        return {.packets = record.mark == SessionMark::Closing ? 0u : 1u,
                .bytes = record.mark == SessionMark::Traffic ? record.bytes : 0,
                .mark = static_cast<int32_t>(record.mark)};
    }
};

/// Of a new node. A window of a client or a server starts with its first pause.
ActivityCounters FirstCounters(const Increment& increment, Seconds now) {
    return {.pending = increment.mark,
            .packets = increment.packets,
            .bytes = increment.bytes,
            .windowPackets = increment.packets,
            .windowBytes = increment.bytes,
            .lastTime = static_cast<uint32_t>(now)};
}

void CountWindow(ActivityCounters& counters, const Increment& increment, Seconds now) {
    // A pause of exactly 120 seconds still belongs to the window: last counted at 1000, a record
    // at 1120 continues it and one at 1121 starts another. The test needs the old lastTime, which
    // is overwritten below.
    if (counters.lastTime + kPauseThatEndsAWindow < now) {
        counters.windowStart = static_cast<uint32_t>(now);
        counters.windowPackets = counters.windowBytes = 0;
    }
    counters.lastTime = static_cast<uint32_t>(now);
    Add(counters.windowPackets, increment.packets);
    Add(counters.windowBytes, increment.bytes);
}

/// A change of a leaf's pending connections, as its server and client see it: never below none.
void PassOn(ActivityCounters& counters, int64_t delta) {
    if (delta == 0) return;
    // The sum is clamped, but closed takes the whole decrease: from 1, a delta of -3 leaves 0
    // pending and adds 3 to closed.
    counters.pending = static_cast<int32_t>(std::clamp<int64_t>(counters.pending + delta, 0, INT32_MAX));
    if (delta < 0) Add(counters.closed, static_cast<uint64_t>(-delta));
}

}  // namespace

ActivitySample ActivityTree::Count(const ActivityRecord& record, Seconds now) {
    // Must come before the branches are looked up, as removing old leaves can delete branches, and
    // a reference taken earlier would dangle.
    MakeRoom();
    const ActivityCounters first = FirstCounters(Increment::Of(record), now);
    Branch& client = BranchOf(nullptr, record.client, first);
    Branch& server = BranchOf(&client, record.server, first);
    ++server.sent;

    if (const auto known = m_byService.find(LeafKey(server, ServiceOf(record))); known != m_byService.end()) {
        // Moving the node to the end keeps the iterator in m_byService valid, and puts the leaf
        // where a new one would be.
        m_leaves.splice(m_leaves.end(), m_leaves, known->second);
        CountOnLeaf(m_leaves.back(), record, now);
    } else {
        AddNewLeaf(server, record, first, now);
    }
    Leaf& leaf = m_leaves.back();
    // The newest revision goes to the last leaf, so revisions rise along the list as ChangesSince
    // needs.
    leaf.revision = m_revision.Next();
    // An answer settles its request as it would on the request's own row: a refusal, too, answers one.
    if (leaf.isReply && Increment::Of(record).bytes != 0) {
        if (Leaf* request = FindReverseLeaf(leaf)) Settle(*request);
    }
    return SampleOf(leaf, record, now);
}

void ActivityTree::AddNewLeaf(Branch& server, const ActivityRecord& record, const ActivityCounters& first,
                              Seconds now) {
    Leaf leaf{.server = &server,
              .service = ServiceOf(record),
              .clientPort = record.clientPort,
              .serverPort = record.serverPort,
              .counters = first};
    leaf.counters.windowStart = static_cast<uint32_t>(now);
    // Decided once, with the first record: an opening is never a reply, even if a row for the
    // other direction exists.
    leaf.isReply = record.mark != SessionMark::Opening && FindReverseLeaf(leaf) != nullptr;
    AddLeaf(leaf);
    ++m_leafCounter;
    // A flood of requests from ever new client ports makes a row for each, so its requests count at the server from
    // the second row of a port on. One request each to many ports is a scan, and not a flood.
    if (!leaf.isReply && LeavesOfPort(leaf) > 1) {
        // A new server already has the first record's mark. Two requests to port 80 from different
        // client ports thus give 1 and then 2, while one request each to ports 1 to 100 leaves it
        // at 1.
        for (Branch* branch = &server; branch; branch = branch->parent) PassOn(branch->counters, leaf.counters.pending);
    }
}

void ActivityTree::Settle(Leaf& request) {
    const int32_t pending = request.counters.pending;
    if (pending <= 0) return;
    // With 3 pending and 2 closed the leaf ends at 0 and 5, so its share of the sessions stays 5,
    // and each branch loses 3 pending, down to zero at the least.
    AddToSums(request, -1);
    request.counters.pending = 0;
    Add(request.counters.closed, static_cast<uint64_t>(pending));
    AddToSums(request, +1);
    for (Branch* branch = request.server; branch; branch = branch->parent) PassOn(branch->counters, -int64_t{pending});
}

// The server and the client see only what changes on a leaf that they had already.
void ActivityTree::CountOnLeaf(Leaf& leaf, const ActivityRecord& record, Seconds now) {
    const Increment increment = Increment::Of(record);
    ActivityCounters& counters = leaf.counters;
    // The share has to come out while the counters still hold the values it was added with.
    AddToSums(leaf, -1);
    Add(counters.packets, increment.packets);
    Add(counters.bytes, increment.bytes);
    const int32_t before = counters.pending;
    // Bytes settle whatever is open: 2 pending and a 60-byte frame give 0, a delta of -2 and 2
    // more closed. Without bytes the mark is added, and an end before any opening takes the leaf
    // to -1.
    counters.pending =
        increment.bytes != 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(int64_t{before} + increment.mark, INT32_MIN));
    const int64_t delta = int64_t{counters.pending} - before;
    if (delta < 0) Add(counters.closed, static_cast<uint64_t>(-delta));
    CountWindow(counters, increment, now);
    AddToSums(leaf, +1);
    // Data after an end only settles the end: passed on as a rise, the last acknowledgement of every closed
    // connection would count at the server as a new half-open one.
    const int64_t passedOn = increment.bytes != 0 ? std::min<int64_t>(delta, 0) : delta;
    for (Branch* branch = leaf.server; branch; branch = branch->parent) {
        CountWindow(branch->counters, increment, now);
        PassOn(branch->counters, passedOn);
    }
}

ActivitySample ActivityTree::SampleOf(const Leaf& leaf, const ActivityRecord& record, Seconds now) {
    const Branch& server = *leaf.server;
    ActivitySample sample{.now = now,
                          .windowStart = leaf.counters.windowStart,
                          .client = record.client,
                          .server = record.server,
                          .serverPort = record.serverPort,
                          .protocol = record.protocol,
                          .windowPackets = leaf.counters.windowPackets,
                          .windowBytes = leaf.counters.windowBytes,
                          .halfOpenSessions = static_cast<uint32_t>(server.counters.pending)};
    if (record.protocol == IpProtocol::Tcp) {
        sample.serverPorts = server.tcpPorts;
        sample.tcpSessions = server.tcpSessions;
        sample.serverWindowBytes = server.windowBytes;
    } else if (record.protocol == IpProtocol::Udp) {
        sample.serverPorts = server.udpPorts;
    } else if (record.protocol == IpProtocol::Icmp) {
        sample.icmpTargets = server.parent->icmpChildren;
    }
    const Branch* asker = record.isIcmpAnswer ? FindReverseBranch(server) : nullptr;
    // If the receiver has sent 4 records to this sender, the fourth answer of the window is asked
    // for and the fifth is not.
    sample.isAskedFor = asker && leaf.counters.windowPackets <= asker->sent;
    return sample;
}

ActivityTree::Key ActivityTree::LeafKey(const Branch& server, ServiceKey service) {
    return {&server, uint64_t{service.flags} << 32 | service.key};
}

ActivityTree::Key ActivityTree::PortKey(const Leaf& leaf) {
    // The protocol sits above the 16 bits of the port, so TCP port 53 and UDP port 53 are counted
    // apart.
    return {leaf.server, static_cast<uint64_t>(leaf.service.Protocol()) << 16 | leaf.serverPort};
}

uint32_t ActivityTree::LeavesOfPort(const Leaf& leaf) const {
    const auto found = m_leavesOfPort.find(PortKey(leaf));
    return found == m_leavesOfPort.end() ? 0 : found->second;
}

ActivityTree::Branch* ActivityTree::FindBranch(const Branch* parent, const ActivityStation& station) {
    if (const auto found = m_branches.find({parent, station.address.HostOrder()}); found != m_branches.end())
        return found->second.get();
    // A known station that turns up with another address is still found, and goes on in the branch
    // of its first address.
    if (station.id == kNoStation) return nullptr;
    const auto found = m_byStation.find({parent, static_cast<uint32_t>(station.id)});
    return found == m_byStation.end() ? nullptr : found->second;
}

ActivityTree::Branch& ActivityTree::BranchOf(Branch* parent, const ActivityStation& station,
                                             const ActivityCounters& first) {
    if (Branch* known = FindBranch(parent, station)) return *known;
    auto& slot = m_branches[{parent, station.address.HostOrder()}];
    // Held by pointer, since leaves, child branches and map keys refer to a branch by its place in
    // memory.
    slot = std::make_unique<Branch>(Branch{.parent = parent, .station = station, .counters = first});
    Branch& branch = *slot;
    // An end that no request went before leaves nothing pending: with -1 the server would seem to have every
    // connection half open.
    branch.counters.pending = std::max(branch.counters.pending, 0);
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
    // For a request from port 1025 to 80, the answer's row runs from 80 to 1025. Swapping its
    // ports here gives the key that ServiceOf made for the request.
    const auto reverse = ServiceKey::OfPorts(leaf.service.Protocol(), leaf.clientPort, leaf.serverPort);
    const auto found = server ? m_byService.find(LeafKey(*server, reverse)) : m_byService.end();
    return found == m_byService.end() ? nullptr : &*found->second;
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
    Branch& server = *leaf.server;
    server.windowBytes += sign * int64_t{counters.windowBytes};
    // One connection closed and one pending make 2. A leaf that only saw an end has -1 and counts
    // as 1.
    if (leaf.service.Protocol() == IpProtocol::Tcp)
        server.tcpSessions += sign * std::max<int64_t>(int64_t{counters.closed} + counters.pending, 1);
}

void ActivityTree::CountPort(const Leaf& leaf, int sign) {
    Branch& server = *leaf.server;
    const IpProtocol protocol = leaf.service.Protocol();
    // True when the count has just become 1 by adding or 0 by removing. A second leaf on port 80
    // goes from 1 to 2 and leaves the number of ports alone.
    const auto crossesZero = [sign](uint32_t& count) { return (count += sign) == (sign > 0 ? 1 : 0); };

    if (protocol == IpProtocol::Icmp) {
        if (crossesZero(server.icmpLeaves)) server.parent->icmpChildren += sign;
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
    m_byService.erase(LeafKey(*branch, leaf.service));
    NoteRemoval(leaf.id);
    m_leaves.pop_front();

    while (branch && --branch->children == 0) {
        // Copied because erasing from m_branches destroys the branch. An emptied server counts as
        // one child less at its client, which may then go as well.
        const ActivityStation station = branch->station;
        branch = branch->parent;
        if (!branch) m_leafCounter -= std::min<size_t>(m_leafCounter, 1);
        m_byStation.erase({branch, static_cast<uint32_t>(station.id)});
        m_branches.erase({branch, station.address.HostOrder()});
    }
}

void ActivityTree::NoteRemoval(uint64_t id) {
    m_removals.push_back({m_revision.Next(), id});
    if (m_removals.size() <= kRemovalsRemembered) return;
    // A window that saw less than this can no longer be told all removals, so ChangesSince gives
    // it the whole table.
    m_forgottenRemoval = m_removals.front().revision;
    m_removals.pop_front();
}

void ActivityTree::MakeRoom() {
    while (NodeCount() + kNodesOfARecord > kMaxNodes) RemoveOldest();
}

std::vector<ActivityRow> ActivityTree::RemoveIdle(Seconds now) {
    std::vector<ActivityRow> removed;
    // The oldest leaf is in front, so the loop may stop at the first that was counted less than
    // 600 seconds ago.
    while (!m_leaves.empty() && m_leafCounter > kLeavesAlwaysKept &&
           now - m_leaves.front().counters.lastTime >= kIdleTime) {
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
    // Zero lies below every restart revision, so it forces a whole table.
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
    // The id and the revision outlive the reset, so that no id is given out twice and a window
    // with an old revision is told to start over.
    const uint64_t lastId = m_lastId;
    const RevisionCounter revision = m_revision;
    *this = {};
    m_revision = revision;
    m_revision.Restart();
    m_lastId = lastId;
    for (const auto& [row, clientCounters, serverCounters, counters] : leaves) {
        MakeRoom();
        Branch& client = BranchOf(nullptr, row.client, clientCounters);
        Branch& server = BranchOf(&client, row.server, serverCounters);
        // The first of two equal leaves stays. Its server is then an old one, so no branch without
        // children is left behind.
        if (m_byService.contains(LeafKey(server, row.service))) continue;
        Leaf leaf{.server = &server,
                  .service = row.service,
                  .clientPort = row.clientPort,
                  .serverPort = row.serverPort,
                  .counters = counters};
        // The stored form has no mark for replies: a leaf becomes one if its reverse was restored
        // before it.
        leaf.isReply = FindReverseLeaf(leaf) != nullptr;
        AddLeaf(leaf);
    }
    // Puts the oldest in front again, as RemoveOldest and RemoveIdle expect.
    m_leaves.sort([](const Leaf& a, const Leaf& b) { return a.counters.lastTime < b.counters.lastTime; });
}

}  // namespace ql
