// The format of Sessions.dat and Blocks.dat, and the upgrade of their older versions.
#pragma once

#include "platform/Bytes.h"
#include "store/tree/SessionTree.h"

namespace ql {

ByteBuffer WriteTreeFile(const NodeBlock& block);

/// Throws Error when the bytes are no sound tree file of a version that can be read.
SessionTree ReadTreeFile(TreeKind kind, ByteView bytes);

}  // namespace ql
