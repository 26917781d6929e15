#include "store/tables/TableFormat.h"

#include <utility>

#include "core/Ascii.h"

namespace ql {

void WriteHeading(ByteWriter& out, std::string_view magic, uint32_t version) {
    out.TerminatedText(magic);
    out.U32LE(version);
}

uint32_t ReadHeading(ByteReader& in, std::string_view magic) {
    if (ByteReader probe = in; probe.Text(magic.size()) != magic || probe.U8() != 0) return 0;
    in.Skip(magic.size() + 1);
    return in.U32LE();
}

uint32_t CharacterSum(std::string_view text) {
    uint32_t sum = 0;
    for (const char c : text) {
        if (c != ' ' && (c < '\t' || c > '\r')) sum += static_cast<uint8_t>(ToUpper(c));
    }
    return sum;
}

BucketChains BucketChains::Link(const std::vector<uint8_t>& buckets, int32_t stride) {
    BucketChains chains;
    chains.heads.fill(kEnd);
    chains.next.resize(buckets.size());
    for (size_t record = buckets.size(); record-- > 0;) {
        chains.next[record] = std::exchange(chains.heads[buckets[record]], static_cast<int32_t>(record) * stride);
    }
    return chains;
}

bool BucketChains::IsValid(int32_t stride) const {
    std::vector<bool> reached(next.size());
    for (int32_t link : heads) {
        while (link != kEnd) {
            const size_t record = link / stride;
            if (link < 0 || link % stride != 0 || record >= next.size() || reached[record]) return false;
            reached[record] = true;
            link = next[record];
        }
    }
    return std::find(reached.begin(), reached.end(), false) == reached.end();
}

}  // namespace ql
