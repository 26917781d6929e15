// The nodes of the session trees: as they are stored, and as readers get them.
#pragma once

#include <compare>
#include <cstdint>

#include "core/Ids.h"

namespace ql {

enum class TreeKind : uint8_t { Sessions = 0, Blocks = 1 };

/// Every leaf is filed in each of a tree's orderings, numbered from 0.
using Ordering = int;
inline constexpr Ordering kOrderings = 4;

namespace SessionsOrdering {
inline constexpr Ordering kServices = 0, kClients = 1, kServers = 2, kRules = 3;
}
namespace BlocksOrdering {
inline constexpr Ordering kClientServerBlocker = 0, kServerClientBlocker = 1, kBlockerServerClient = 2,
                          kBlockerClientServer = 3;
}

/// What a node's key is. Leaves are of kind Title or StartTime.
enum class NodeKind : uint8_t {
    Protocol = 0,   ///< a tree code
    Client = 1,     ///< a client station
    Server = 2,     ///< a server station
    User = 3,       ///< a user-name text: login user or sender
    Recipient = 4,  ///< a user-name text
    Newsgroup = 5,  ///< a miscellaneous text
    Title = 6,      ///< a miscellaneous text: subject or page title
    StartTime = 7,  ///< seconds since 1970
    Rule = 8,       ///< an event
    Service = 103,  ///< a service
    Free = 0x7F,
};

/// The flags that travel with a record and stay on its leaf.
namespace TreeFlag {
inline constexpr uint8_t kShown = 0x01;       ///< found in older files only; cleared on loading
inline constexpr uint8_t kLeaf = 0x02;        ///< set on every leaf
inline constexpr uint8_t kEnded = 0x04;       ///< the session is over; such a record ends the session's leaf
inline constexpr uint8_t kNeverMerge = 0x20;  ///< the record makes a leaf of its own, even when it has ended
}  // namespace TreeFlag

/// The key of a protocol node: twice the protocol code, plus one for the activity log of a whole session.
struct TreeCode {
    int32_t value = 0;

    constexpr int32_t Protocol() const { return value / 2; }
    constexpr bool IsActivityLog() const { return (value & 1) != 0; }
    bool operator==(const TreeCode&) const = default;
};

/// A node's place, in bytes from the start of the node block.
using NodeOffset = int32_t;
inline constexpr NodeOffset kNoNode = -1;
inline constexpr NodeOffset kRootOffset = 0;

/// Names a node for as long as it lives: once it is deleted the name finds nothing, even when its place is reused.
struct NodeId {
    NodeOffset offset = kRootOffset;
    uint32_t serial = 0;

    auto operator<=>(const NodeId&) const = default;
};
inline constexpr NodeId kRootNode{};

struct [[gnu::packed]] NodeLinks {
    NodeOffset parent = kNoNode;
    NodeOffset firstChild = kNoNode;
    NodeOffset previous = kNoNode;
    NodeOffset next = kNoNode;
};

/// What a node says, apart from where it hangs.
struct [[gnu::packed]] NodeValues {
    static constexpr uint8_t kLeafBit = 0x80;
    /// In the Blocks tree this bit of an event id tells a rule's event from a blocker.
    static constexpr int32_t kRuleEventBit = INT32_MIN;

    uint8_t kindByte = 0;
    int32_t key = 0;       ///< see NodeKind; in a free node, the next free one
    int32_t detail = 0;    ///< client: its user; server: the text of the requested host; leaf: the log
    int32_t lastTime = 0;  ///< leaf: last activity or end, 0 while unknown
    int32_t origin = 0;    ///< rule: the tree code; leaf: the event
    int32_t extra = 0;     ///< server: the proxy's station, 0 for none; leaf: the text of the URL
    uint8_t flags = 0;

    NodeKind Kind() const { return static_cast<NodeKind>(kindByte & ~kLeafBit); }
    /// The root's bytes are all ones, so its leaf bit means nothing.
    bool IsLeaf() const { return (kindByte & kLeafBit) != 0 && kindByte != 0xFF; }
    bool IsEnded() const { return IsLeaf() && (flags & TreeFlag::kEnded) != 0; }
    /// Of a leaf or a rule node.
    EventId Event() const { return (IsLeaf() ? origin : key) & ~kRuleEventBit; }
};

struct [[gnu::packed]] TreeNode {
    NodeValues values;
    int32_t itemHandle = 0;  ///< always saved as 0
    NodeLinks links[kOrderings];
};
static_assert(sizeof(TreeNode) == 90);

/// A copy of a node as one ordering shows it.
struct NodeInfo {
    NodeId id;
    NodeId parent;
    NodeValues values;
    int32_t childCount = 0;
};

}  // namespace ql
