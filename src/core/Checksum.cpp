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

// The sum does not depend on byte order or word width, so it is taken in the machine's and swapped once. A 128-bit
// total of 64-bit words keeps every carry, and the fold adds them back in.
uint16_t Sum(ByteView data) {
    unsigned __int128 total = 0;
    for (; data.size() >= sizeof(uint64_t); data = data.subspan(sizeof(uint64_t))) {
        uint64_t word;
        std::memcpy(&word, data.data(), sizeof word);
        total += word;
    }
    const auto low = static_cast<uint64_t>(total);
    const auto carries = static_cast<uint64_t>(total >> 64);
    uint64_t sum = Fold(low) + Fold(carries);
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
