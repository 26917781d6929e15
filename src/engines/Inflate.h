// Undoes the compression of an HTTP body.
#pragma once

#include <string>
#include <string_view>

namespace ql {

/// Up to `limit` bytes of a gzip, zlib or bare deflate stream; of a cut or damaged one, as much as can be read.
std::string Inflate(std::string_view compressed, size_t limit);

}  // namespace ql
