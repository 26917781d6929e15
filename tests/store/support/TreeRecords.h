// Records for the session trees, and a tree's shape as a text that a test can compare.
#pragma once

#include <map>
#include <string>

#include "store/tree/TreeMDB.h"

namespace ql {

inline EventRecord SessionRecord(SessionType type, StationId client, StationId server, int32_t start, LogId log) {
    return {.sessionType = type, .client = client, .server = server, .startTime = start, .eventId = 7, .logId = log};
}

/// Such as "P4(C1(S2(t100)))": each node is a letter for its kind, small for leaves, and its key.
inline std::string Outline(const CTreeMDB& store, Ordering ordering, NodeId top = kRootNode) {
    using enum NodeKind;
    static const std::map<NodeKind, char> letters{{Protocol, 'P'},  {Client, 'C'},    {Server, 'S'}, {User, 'U'},
                                                  {Recipient, 'M'}, {Newsgroup, 'G'}, {Title, 'n'},  {StartTime, 't'},
                                                  {Rule, 'R'},      {Service, 'V'}};
    std::string text;
    for (const NodeInfo& node : store.GetNodes(store.ListChildren(top, ordering), ordering)) {
        if (!text.empty()) text += ' ';
        text += letters.at(node.values.Kind()) + std::to_string(node.values.key);
        if (node.childCount != 0) text += '(' + Outline(store, ordering, node.id) + ')';
    }
    return text;
}

inline std::vector<NodeInfo> Leaves(const CTreeMDB& store, Ordering ordering = 0) {
    return store.GetNodes(store.ListLeaves(kRootNode, ordering), ordering);
}

}  // namespace ql
