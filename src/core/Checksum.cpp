#include "core/Checksum.h"

#include <bit>
#include <cstring>

namespace ql {
namespace {

static_assert(std::endian::native == std::endian::little);

uint16_t Fold(uint64_t sum) {
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

// The sum does not depend on byte order or word width, so it is taken in the machine's and swapped once.
uint16_t Sum(ByteView data) {
    constexpr size_t kBlockWords = 8;
    uint64_t lanes[kBlockWords] = {};
    uint32_t words[kBlockWords];
    for (; data.size() >= sizeof words; data = data.subspan(sizeof words)) {
        std::memcpy(words, data.data(), sizeof words);
        for (size_t i = 0; i < kBlockWords; ++i) lanes[i] += words[i];
    }
    uint64_t sum = 0;
    for (const uint64_t lane : lanes) sum += lane;
    for (; data.size() >= 2; data = data.subspan(2)) sum += static_cast<uint32_t>(data[0] | data[1] << 8);
    if (!data.empty()) sum += data[0];
    return std::rotl(Fold(sum), 8);
}

}  // namespace

uint16_t InetChecksum(ByteView data) {
    return static_cast<uint16_t>(~Sum(data));
}

uint16_t PseudoHeaderSum(ByteView ipHeader, uint16_t transportLength) {
    constexpr size_t kProtocol = 9;
    constexpr size_t kAddresses = 12;
    return Fold(uint64_t{Sum(ipHeader.subspan(kAddresses, 8))} + ipHeader[kProtocol] + transportLength);
}

uint16_t PseudoHeaderChecksum(ByteView ipHeader, ByteView transport) {
    const uint64_t pseudo = PseudoHeaderSum(ipHeader, static_cast<uint16_t>(transport.size()));
    return static_cast<uint16_t>(~Fold(pseudo + Sum(transport)));
}

}  // namespace ql
