// What several table files have in common: their heading, and records linked into 256 buckets.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {

/// A magic text with its NUL, then the version.
void WriteHeading(ByteWriter& out, std::string_view magic, uint32_t version);
/// The version. Without the magic it is 0, and nothing is consumed.
uint32_t ReadHeading(ByteReader& in, std::string_view magic);

/// The sum of a text's bytes, whatever its case and white space: it chooses the bucket of a name.
uint32_t CharacterSum(std::string_view text);

/// A link is a record's number times a stride, or -1.
struct BucketChains {
    static constexpr int32_t kEnd = -1;

    std::array<int32_t, 256> heads{};
    std::vector<int32_t> next;

    /// From each record's bucket; a chain has its records in their order.
    static BucketChains Link(const std::vector<uint8_t>& buckets, int32_t stride);
    /// Whether the chains lead to every record exactly once.
    bool IsValid(int32_t stride) const;
};

}  // namespace ql
