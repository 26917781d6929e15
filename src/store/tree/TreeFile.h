// The format of Sessions.dat and Blocks.dat, and the upgrade of their older versions.
#pragma once

#include "platform/Bytes.h"
#include "store/tree/SessionTree.h"

namespace ql {

size_t TreeFileSize(const NodeBlock& block);
/// Appends to `file`.
void WriteTreeFile(const NodeBlock& block, ByteBuffer& file);

/// Throws Error when the bytes are no sound tree file of a version that can be read.
SessionTree ReadTreeFile(TreeKind kind, ByteView bytes);
/// Maps a file of the current version, whose nodes are then read as they are used, and reads older ones whole.
/// Throws Error as ReadTreeFile does, and std::system_error when the file cannot be read.
SessionTree OpenTreeFile(TreeKind kind, File file);

}  // namespace ql
