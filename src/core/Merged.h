// Walks two sorted sequences as one, without building the merged one: for lists that are split by an index and must
// still be tried in their common order.
#pragma once

#include <functional>
#include <ranges>

namespace ql {

/// Calls `visit` with every element of both, in the order of `key`, to which each is already sorted. Of equal keys the
/// first sequence's element comes first.
template <std::ranges::forward_range Range, class Key, class Visit>
void VisitMerged(const Range& first, const Range& second, Key key, Visit visit) {
    auto one = std::ranges::begin(first);
    auto other = std::ranges::begin(second);
    while (one != std::ranges::end(first) || other != std::ranges::end(second)) {
        const bool takeOther = one == std::ranges::end(first) ||
                               (other != std::ranges::end(second) && std::invoke(key, *other) < std::invoke(key, *one));
        visit(takeOther ? *other++ : *one++);
    }
}

}  // namespace ql
