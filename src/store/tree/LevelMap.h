// The level nodes of one parent by their keys. It keeps them in short sorted runs, because the scattered nodes of
// a std::map cost a cache miss per step once a tree holds millions of nodes.
#pragma once

#include <vector>

#include "store/tree/LevelPaths.h"

namespace ql {

class LevelMap {
public:
    struct Entry {
        SiblingKey key;
        NodeOffset node = kNoNode;
    };

    /// The first entry whose key is not less, or null.
    const Entry* LowerBound(const SiblingKey& key) const;
    /// A key that is already there keeps its node.
    void Insert(const Entry& entry);
    void Erase(const SiblingKey& key);

private:
    struct Run {
        SiblingKey lastKey;
        std::vector<Entry> entries;
    };

    std::vector<Run> m_runs;  ///< none is empty
};

}  // namespace ql
