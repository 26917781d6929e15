// How a window follows one ordering of a session tree: it opens the branches that it shows and takes
// their changes in batches.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "store/tree/SessionTree.h"

namespace ql {

class CTreeMDB;

struct TreeChange {
    NodeChange what = NodeChange::Added;
    NodeId branch;  ///< the open branch that gained, lost or holds the node
    NodeId node;    ///< may be gone again by now; its removal then follows
};

struct TreeChanges {
    /// The tree was cleared or loaded, or too much happened: every branch is closed, and the reader starts afresh.
    bool reset = false;
    std::vector<TreeChange> changes;  ///< in the order in which they happened
};

/// The list that Open gives plus the changes taken afterwards is the branch exactly: nothing comes twice or not at all.
class TreeWatch {
public:
    enum class Scope : uint8_t {
        Children,  ///< for a tree: what hangs directly below an open branch
        Leaves,    ///< for a list: the sessions at any depth below it
    };

    TreeWatch(std::shared_ptr<CTreeMDB> store, Ordering ordering, Scope scope = Scope::Children);
    ~TreeWatch();
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    /// The rows of the branch (kRootNode for the top level): level nodes ascending, leaves in arrival order.
    std::vector<NodeId> Open(NodeId branch);
    /// Ends the reports on the branch and drops those that wait. A removed branch closes by itself.
    void Close(NodeId branch);
    TreeChanges TakeChanges();

private:
    friend class CTreeMDB;

    // The store calls these under its lock, which also guards the members below.
    void Note(const NodeBlock& block, NodeChange what, NodeOffset node);
    void Reset();

    void DropChangesOf(NodeId branch);

    const std::shared_ptr<CTreeMDB> m_store;
    const Ordering m_ordering;
    const Scope m_scope;
    std::set<NodeId> m_open;
    TreeChanges m_waiting;
};

}  // namespace ql
