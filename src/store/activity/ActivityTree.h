// The clients, servers and services of the recent activity, without lock or thread. Counting a record takes the
// same time whatever the tree holds, and the tree never outgrows a fixed number of nodes.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "platform/FlatMap.h"
#include "store/Changes.h"
#include "store/activity/Activity.h"

namespace ql {

/// Every counter stops at its largest value.
struct ActivityCounters {
    int32_t pending = 0;  ///< connection requests less ends that nothing has settled yet; never below 0 above a leaf
    uint32_t closed = 0;  ///< requests that were followed up, and connection ends
    uint32_t packets = 0;
    uint32_t bytes = 0;
    uint32_t windowPackets = 0;
    uint32_t windowBytes = 0;
    uint32_t windowStart = 0;
    uint32_t lastTime = 0;
};

/// A service with the counters of all three levels: what is saved of the tree.
struct StoredActivity {
    ActivityRow row;
    ActivityCounters client;
    ActivityCounters server;
    ActivityCounters service;
};

class ActivityTree {
public:
    /// Room for a scan of every port together with its replies, twice over.
    static constexpr size_t kMaxNodes = 1 << 18;

    ActivitySample Count(const ActivityRecord& record, Seconds now);
    /// Removes the services that have long been idle, while more than a hundred were ever seen, and returns them.
    std::vector<ActivityRow> RemoveIdle(Seconds now);

    size_t NodeCount() const { return m_branches.size() + m_leaves.size(); }
    /// The rows come in the order of their last use.
    Changes<ActivityRow> ChangesSince(RevisionNumber seen) const;
    std::vector<ActivityRow> Rows() const { return ChangesSince(0).rows; }
    std::vector<StoredActivity> Export() const;
    /// Replaces the content. `leaves` are in the order in which they were first seen.
    void Restore(std::span<const StoredActivity> leaves);

private:
    /// A client, or a server below a client.
    struct Branch {
        Branch* parent = nullptr;
        ActivityStation station{};
        ActivityCounters counters{};
        uint32_t children = 0;
        uint32_t icmpChildren = 0;  ///< of a client: its servers that have ICMP leaves
        uint64_t sent = 0;          ///< of a server: every packet that its client sent to it
        // Running sums over a server's leaves. Answers belong to the sessions that they answer, and count in none.
        uint32_t icmpLeaves = 0;
        uint32_t tcpPorts = 0;  ///< different server ports
        uint32_t udpPorts = 0;
        uint64_t tcpSessions = 0;
        uint64_t windowBytes = 0;
    };

    struct Leaf {
        Branch* server = nullptr;
        uint64_t id = 0;
        ServiceKey service{};
        uint16_t clientPort = 0;
        uint16_t serverPort = 0;
        bool isReply = false;  ///< the way back of another leaf: without a service, every sender looks like a client
        ActivityCounters counters{};
        RevisionNumber revision = 0;
    };
    using Leaves = std::list<Leaf>;

    struct Removal {
        RevisionNumber revision;
        uint64_t id;
    };

    /// A number below one branch, or below none for clients.
    struct Key {
        const Branch* owner;
        uint64_t number;

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return KeyedHash(reinterpret_cast<uintptr_t>(key.owner), key.number);
        }
    };
    template <class T>
    using Index = FlatMap<Key, T, KeyHash>;

    static Key LeafKey(const Branch& server, ServiceKey service);
    static Key PortKey(const Leaf& leaf);
    static ActivityRow RowOf(const Leaf& leaf);
    static void AddToSums(const Leaf& leaf, int sign);

    Branch* FindBranch(const Branch* parent, const ActivityStation& station);
    Branch& BranchOf(Branch* parent, const ActivityStation& station, const ActivityCounters& first);
    Branch* FindReverseBranch(const Branch& server);
    Leaf* FindReverseLeaf(const Leaf& leaf);
    uint32_t LeavesOfPort(const Leaf& leaf) const;
    void AddNewLeaf(Branch& server, const ActivityRecord& record, const ActivityCounters& first, Seconds now);
    void Settle(Leaf& request);
    void CountOnLeaf(Leaf& leaf, const ActivityRecord& record, Seconds now);
    ActivitySample SampleOf(const Leaf& leaf, const ActivityRecord& record, Seconds now);
    void NoteRemoval(uint64_t id);
    void AddLeaf(Leaf leaf);
    void CountPort(const Leaf& leaf, int sign);
    void RemoveOldest();
    void MakeRoom();

    Index<std::unique_ptr<Branch>> m_branches;  ///< by address
    Index<Branch*> m_byStation;
    Leaves m_leaves;  ///< the one used longest ago first
    Index<Leaves::iterator> m_byService;
    Index<uint32_t> m_leavesOfPort;  ///< of a server, by protocol and server port: the leaves that are no answers
    uint64_t m_lastId = 0;
    /// Raised by each new leaf, lowered by each client that goes: aging stops at a hundred.
    size_t m_leafCounter = 0;

    RevisionCounter m_revision;
    std::deque<Removal> m_removals;  ///< the latest
    RevisionNumber m_forgottenRemoval = 0;
};

}  // namespace ql
