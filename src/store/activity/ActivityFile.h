// The format of RecentSrv.dat: a pool of 64-byte nodes that are linked by their offsets.
#pragma once

#include <optional>

#include "store/activity/ActivityTree.h"

namespace ql {

ByteBuffer WriteActivityFile(std::span<const StoredActivity> leaves);

/// The leaves in the order of the pool; nothing for a file that is damaged or too old.
std::optional<std::vector<StoredActivity>> ReadActivityFile(ByteView file);

}  // namespace ql
