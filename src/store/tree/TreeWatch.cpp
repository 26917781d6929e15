#include "store/tree/TreeWatch.h"

#include <utility>

#include "store/tree/TreeMDB.h"

namespace ql {
namespace {

/// Beyond this, reading the open branches again is cheaper than following each change.
constexpr size_t kMostWaitingChanges = 200'000;

}  // namespace

TreeWatch::TreeWatch(std::shared_ptr<CTreeMDB> store, Ordering ordering, Scope scope)
    : m_store(std::move(store)), m_ordering(ordering), m_scope(scope) {
    std::scoped_lock lock(m_store->m_treeMutex);
    m_store->m_watches.push_back(this);
}

TreeWatch::~TreeWatch() {
    std::scoped_lock lock(m_store->m_treeMutex);
    std::erase(m_store->m_watches, this);
}

std::vector<NodeId> TreeWatch::Open(NodeId branch) {
    std::scoped_lock lock(m_store->m_treeMutex);
    if (!m_store->Holds(branch, m_ordering)) return {};
    if (!m_waiting.reset && !m_open.insert(branch).second) DropChangesOf(branch);
    return m_scope == Scope::Children ? m_store->ChildrenOf(branch.offset, m_ordering)
                                      : m_store->LeavesOf(branch.offset, m_ordering);
}

void TreeWatch::Close(NodeId branch) {
    std::scoped_lock lock(m_store->m_treeMutex);
    m_open.erase(branch);
    DropChangesOf(branch);
}

TreeChanges TreeWatch::TakeChanges() {
    std::scoped_lock lock(m_store->m_treeMutex);
    return std::exchange(m_waiting, {});
}

void TreeWatch::Note(const NodeBlock& block, NodeChange what, NodeOffset node) {
    if (m_open.empty()) return;
    if (what == NodeChange::Removed) m_open.erase(block.IdOf(node));
    if (m_scope == Scope::Leaves && !block[node].values.IsLeaf()) return;

    for (NodeOffset above = block.Parent(node, m_ordering); above != kNoNode; above = block.Parent(above, m_ordering)) {
        if (m_open.contains(block.IdOf(above)))
            m_waiting.changes.push_back({what, block.IdOf(above), block.IdOf(node)});
        if (m_scope == Scope::Children) break;
    }
    if (m_waiting.changes.size() > kMostWaitingChanges) Reset();
}

void TreeWatch::Reset() {
    m_open.clear();
    m_waiting = {.reset = true, .changes = {}};
}

void TreeWatch::DropChangesOf(NodeId branch) {
    std::erase_if(m_waiting.changes, [&](const TreeChange& change) { return change.branch == branch; });
}

}  // namespace ql
