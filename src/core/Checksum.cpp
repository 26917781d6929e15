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

// The sum does not depend on byte order or word width, so it is taken in the machine's and swapped once. Two 128-bit
// totals of 64-bit words keep every carry, which the fold adds back in; two, so that their additions overlap.
uint16_t Sum(ByteView data) {
    constexpr size_t kWord = sizeof(uint64_t);
    unsigned __int128 even = 0;
    unsigned __int128 odd = 0;
    for (; data.size() >= 2 * kWord; data = data.subspan(2 * kWord)) {
        uint64_t words[2];
        std::memcpy(words, data.data(), sizeof words);
        even += words[0];
        odd += words[1];
    }
    unsigned __int128 total = even + odd;
    if (data.size() >= kWord) {
        uint64_t word;
        std::memcpy(&word, data.data(), sizeof word);
        total += word;
        data = data.subspan(kWord);
    }
    uint64_t sum = Fold(static_cast<uint64_t>(total)) + Fold(static_cast<uint64_t>(total >> 64));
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
