// The copy by which frames move into pages and packets.
#pragma once

#include <cstring>

#include "platform/Bytes.h"

namespace ql {

// Copies to the front of `room`, which must be large enough and loses that much, and returns the copy.
// Not std::ranges::copy: between spans, GCC 12 makes that a loop over single bytes.
inline ByteView CopyInto(MutableBytes& room, ByteView bytes) {
    const MutableBytes copy = room.first(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    room = room.subspan(bytes.size());
    return copy;
}

}  // namespace ql
