/*
 * Runs zlib over a body held in memory, first in the formats with a header and then as bare
 * deflate. Output is gathered block by block until the stream ends, fails or reaches the limit.
 */
#include "engines/Inflate.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>

#include "platform/Bytes.h"

namespace ql {
namespace {

// Adding 32 makes zlib tell gzip from zlib by the header; a negative size means that there is no
// header.
constexpr int kGzipOrZlib = MAX_WBITS + 32;
constexpr int kBareDeflate = -MAX_WBITS;

std::string InflateAs(int format, ByteView compressed, size_t limit) {
    z_stream stream{.next_in = compressed.data(), .avail_in = Saturate32(compressed.size())};
    std::string bytes;
    if (inflateInit2(&stream, format) != Z_OK) return bytes;
    std::array<uint8_t, 16384> block;
    for (int status = Z_OK; status == Z_OK && bytes.size() < limit;) {
        // Keeps the last block within the limit: with 20000, the blocks have room for 16384 and
        // 3616 bytes.
        const size_t room = std::min(block.size(), limit - bytes.size());
        stream.next_out = block.data();
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        bytes += AsText(ByteView(block).first(room - stream.avail_out));
        // A gzip body may be several members in a row.
        if (status == Z_STREAM_END && stream.avail_in > 0) status = inflateReset(&stream);
    }
    inflateEnd(&stream);
    return bytes;
}

}  // namespace

std::string Inflate(std::string_view compressed, size_t limit) {
    std::string bytes = InflateAs(kGzipOrZlib, AsBytes(compressed), limit);
    // Any output at all from the first try rules out the second.
    return bytes.empty() ? InflateAs(kBareDeflate, AsBytes(compressed), limit) : bytes;
}

}  // namespace ql
