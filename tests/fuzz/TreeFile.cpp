// Whatever a session tree accepts as its file, it must be able to read, extend, save again and empty.
#include <cstdlib>

#include "store/tree/TreeMDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    CTreeMDB store(TreeKind::Sessions);
    if (!store.Load({data, size})) return 0;

    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
        for (const NodeId leaf : store.ListLeaves(kRootNode, ordering)) {
            const EventRecord record = store.GetLeafRecord(leaf).value();
            store.MarkEnded(record);
            if (ordering == 0) store.QueueSession(record, leaf.offset % 4 == 0 ? TreeFlag::kEnded : 0);
        }
    }
    if (!store.Load(store.Save())) std::abort();
    // Nodes behind damage are left out of their lists but kept, so emptied means that no ordering lists a node.
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) store.DeleteSubtree(ordering, kRootNode);
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        if (store.CountChildren(kRootNode, ordering) != 0) std::abort();
    return 0;
}
