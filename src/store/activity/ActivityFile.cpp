/*
 * Turns the leaves of the activity tree into a flat pool of nodes and back. Writing adds client,
 * server and service nodes as needed, with links that are byte offsets into the pool, and puts a
 * short header in front. Reading checks the header, then walks the links and gives each node it
 * reaches a role, and only then collects the leaves. That order matters, since the collecting step
 * follows parent links without a check of its own.
 */
#include "store/activity/ActivityFile.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZStatTree";
constexpr uint32_t kVersion = 6;
constexpr uint32_t kCapacityStep = 4096;
constexpr int32_t kNone = -1;
constexpr int32_t kRoot = 0;
// The top bit of the server's field, above the count of its UDP leaves.
constexpr uint32_t kHasIcmp = 1u << 31;
constexpr uint32_t kServiceFlags = ServiceKey::kIsKnown | ServiceKey::kIsSessionType | 0xFF;

struct StatTreeNode {
    uint32_t key = 0;    ///< a station id, or the key of a service
    uint32_t value = 0;  ///< its address, or the flags of the service
    int32_t pending = 0;
    uint32_t closed = 0;
    uint32_t packets = 0;
    uint32_t bytes = 0;
    uint32_t windowPackets = 0;
    uint32_t windowBytes = 0;
    uint32_t clientPortOrTcpLeaves = 0;
    uint32_t serverPortOrUdpLeaves = 0;  ///< a server's also holds kHasIcmp
    uint32_t windowStart = 0;
    uint32_t lastTime = 0;
    int32_t parent = kNone;
    int32_t firstChild = kNone;  ///< of a free node: the next free one
    int32_t previous = kNone;
    int32_t next = kNone;
};
constexpr int32_t kNodeSize = sizeof(StatTreeNode);
// Nodes are written and read as whole structures, so the sixteen four-byte fields must keep their
// order and size.
static_assert(kNodeSize == 64);

StatTreeNode NodeOf(uint32_t key, uint32_t value, const ActivityCounters& counters) {
    return {.key = key,
            .value = value,
            .pending = counters.pending,
            .closed = counters.closed,
            .packets = counters.packets,
            .bytes = counters.bytes,
            .windowPackets = counters.windowPackets,
            .windowBytes = counters.windowBytes,
            .windowStart = counters.windowStart,
            .lastTime = counters.lastTime};
}

ActivityCounters CountersOf(const StatTreeNode& node) {
    return {.pending = node.pending,
            .closed = node.closed,
            .packets = node.packets,
            .bytes = node.bytes,
            .windowPackets = node.windowPackets,
            .windowBytes = node.windowBytes,
            .windowStart = node.windowStart,
            .lastTime = node.lastTime};
}

ActivityStation StationOf(const StatTreeNode& node) {
    return {static_cast<StationId>(node.key), Ipv4Address::FromNetworkOrder(node.value)};
}

class PoolWriter {
public:
    PoolWriter() {
        // The root has every bit set, which makes its four links kNone (-1). Link replaces
        // firstChild when the first client comes.
        std::array<uint8_t, kNodeSize> allOnes{};
        allOnes.fill(0xFF);
        m_nodes.push_back(std::bit_cast<StatTreeNode>(allOnes));
    }

    void Add(const StoredActivity& stored) {
        const ActivityRow& row = stored.row;
        const int32_t server = Branch(Branch(kRoot, row.client, stored.client), row.server, stored.server);
        StatTreeNode leaf = NodeOf(row.service.key, row.service.flags, stored.service);
        leaf.clientPortOrTcpLeaves = row.clientPort;
        leaf.serverPortOrUdpLeaves = row.serverPort;
        Link(leaf, server);

        const IpProtocol protocol = row.service.Protocol();
        // At looks the server up anew, because Link may have moved the nodes when the vector grew.
        if (protocol == IpProtocol::Tcp) ++At(server).clientPortOrTcpLeaves;
        if (protocol == IpProtocol::Udp) ++At(server).serverPortOrUdpLeaves;
        if (protocol == IpProtocol::Icmp) At(server).serverPortOrUdpLeaves |= kHasIcmp;
    }

    const std::vector<StatTreeNode>& Nodes() const { return m_nodes; }

private:
    StatTreeNode& At(int32_t offset) { return m_nodes[offset / kNodeSize]; }

    int32_t Branch(int32_t parent, const ActivityStation& station, const ActivityCounters& counters) {
        // The parent is part of the key, so one server address under two clients gives two nodes.
        // Counters are taken from the first leaf of a branch; later leaves only reuse its offset.
        const auto [entry, isNew] = m_branches.try_emplace({parent, station.address});
        if (isNew) entry->second = Link(NodeOf(station.id, station.address.NetworkOrder(), counters), parent);
        return entry->second;
    }

    int32_t Link(StatTreeNode node, int32_t parent) {
        const int32_t offset = static_cast<int32_t>(m_nodes.size()) * kNodeSize;
        node.parent = parent;
        // Siblings stay in the order they were added. With a last child at 128 and a new node at
        // 192, previous becomes 128 and the node at 128 gets 192 as next.
        node.previous = std::exchange(m_lastChild[parent / kNodeSize], offset);
        (node.previous == kNone ? At(parent).firstChild : At(node.previous).next) = offset;
        m_nodes.push_back(node);
        m_lastChild.push_back(kNone);
        return offset;
    }

    std::vector<StatTreeNode> m_nodes;
    std::vector<int32_t> m_lastChild{kNone};
    std::map<std::pair<int32_t, Ipv4Address>, int32_t> m_branches;
};

class PoolReader {
public:
    explicit PoolReader(ByteView pool) : m_roles(pool.size() / kNodeSize) {
        for (ByteReader in(pool); !in.AtEnd();) m_nodes.push_back(in.Read<StatTreeNode>());
    }

    /// False when a link leaves the pool, reaches a node twice or goes below a leaf.
    bool Walk(int32_t freeHead) {
        // Claim runs before the node's own link is read, so each offset is checked before use, and
        // a loop ends at the second visit.
        for (int32_t node = freeHead; node != kNone; node = At(node).firstChild)
            if (!Claim(node, Role::Free)) return false;
        return WalkChildren(kRoot, Role::Client);
    }

    std::vector<StoredActivity> Leaves() const {
        std::vector<StoredActivity> leaves;
        // Slot 0 is the root. Nodes that the walk did not reach, or found in the free list, give
        // no leaf.
        for (size_t slot = 1; slot < m_nodes.size(); ++slot) {
            if (m_roles[slot] != Role::Service) continue;
            const StatTreeNode& leaf = m_nodes[slot];
            const StatTreeNode& server = At(leaf.parent);
            const StatTreeNode& client = At(server.parent);
            // The packet and byte totals stay zero in the row; they are in the leaf's counters.
            const ActivityRow row{.client = StationOf(client),
                                  .server = StationOf(server),
                                  .service = {leaf.key, leaf.value & kServiceFlags},
                                  .clientPort = static_cast<uint16_t>(leaf.clientPortOrTcpLeaves),
                                  .serverPort = static_cast<uint16_t>(leaf.serverPortOrUdpLeaves)};
            leaves.push_back({row, CountersOf(client), CountersOf(server), CountersOf(leaf)});
        }
        return leaves;
    }

private:
    enum class Role : uint8_t { Unseen, Free, Client, Server, Service };

    const StatTreeNode& At(int32_t offset) const { return m_nodes[offset / kNodeSize]; }

    bool Claim(int32_t offset, Role role) {
        // Zero is refused too, so no link may lead back to the root. Offset 128 is slot 2, and 100
        // is no node.
        if (offset <= kRoot || offset % kNodeSize != 0) return false;
        const auto slot = static_cast<size_t>(offset / kNodeSize);
        return slot < m_roles.size() && std::exchange(m_roles[slot], role) == Role::Unseen;
    }

    bool WalkChildren(int32_t parent, Role role) {
        for (int32_t node = At(parent).firstChild; node != kNone; node = At(node).next) {
            // Leaves climbs by parent, so it has to agree with the list the node was found in.
            if (!Claim(node, role) || At(node).parent != parent) return false;
            // The role moves down one level with each call, so the recursion goes no deeper than
            // the services, however the links run.
            const bool isSound = role == Role::Service
                                     ? At(node).firstChild == kNone
                                     : WalkChildren(node, role == Role::Client ? Role::Server : Role::Service);
            if (!isSound) return false;
        }
        return true;
    }

    std::vector<StatTreeNode> m_nodes;
    std::vector<Role> m_roles;
};

}  // namespace

ByteBuffer WriteActivityFile(std::span<const StoredActivity> leaves) {
    PoolWriter pool;
    for (const StoredActivity& leaf : leaves) pool.Add(leaf);
    const auto count = static_cast<uint32_t>(pool.Nodes().size());

    ByteBuffer file;
    ByteWriter out(file);
    out.TerminatedText(kMagic);
    out.U32LE(kVersion);
    // The capacity is in nodes, rounded up to whole steps: 4096 nodes give 4096 and 4097 give
    // 8192. The next field is in bytes.
    out.U32LE(std::max<uint32_t>((count + kCapacityStep - 1) / kCapacityStep, 1) * kCapacityStep);
    out.U32LE(count * kNodeSize);
    out.I32LE(kNone);  // no free nodes
    out.I32LE(kRoot);  // the current node
    for (const StatTreeNode& node : pool.Nodes()) out.Write(node);
    return file;
}

std::optional<std::vector<StoredActivity>> ReadActivityFile(ByteView file) {
    ByteReader in(file);
    if (in.TerminatedText() != kMagic || in.U32LE() < kVersion) return std::nullopt;
    const uint32_t capacity = in.U32LE();
    const uint32_t used = in.U32LE();
    const int32_t freeHead = in.I32LE();
    in.Skip(sizeof(int32_t));  // the current node
    const ByteView bytes = in.Bytes(used);
    // Overrun is asked once, after all the header reads. Since used is not zero here, there is a
    // root for Walk to start from.
    if (in.Overrun() || used == 0 || used % kNodeSize != 0 || used / kNodeSize > capacity) return std::nullopt;

    PoolReader pool(bytes);
    if (!pool.Walk(freeHead)) return std::nullopt;
    return pool.Leaves();
}

}  // namespace ql
