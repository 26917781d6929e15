#include "core/Checksum.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ByteReader.h"

namespace ql {
namespace {

static_assert(std::endian::native == std::endian::little);

// Four steps bring any sum below 0x10000, and only a sum of zero folds to zero, as with the carry added back word by
// word.
uint16_t Fold(uint64_t sum) {
    sum = (sum & 0xFFFF'FFFF) + (sum >> 32);
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Takes the 64-byte blocks off the front of `data`, and sums their 16-bit words in 32-bit lanes, two words to each
// lane per block. A lane can thus take 32,768 blocks before it overflows, and two lanes added half as many, so a long
// run is summed a megabyte at a time. On a full frame this takes a third of the instructions of the 64-bit words below.
__attribute__((target("avx2"))) uint64_t SumBlocks(ByteView& data) {
    constexpr size_t kHalf = sizeof(__m256i);
    constexpr size_t kBlock = 2 * kHalf;
    constexpr size_t kRun = 16'384 * kBlock;
    uint64_t sum = 0;
    while (data.size() >= kBlock) {
        const __m256i zero = _mm256_setzero_si256();
        __m256i low = zero;
        __m256i high = zero;
        const ByteView run = data.first(std::min(kRun, data.size() / kBlock * kBlock));
        data = data.subspan(run.size());
        for (const uint8_t *at = run.data(), *end = at + run.size(); at != end; at += kBlock) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kHalf));
            low = _mm256_add_epi32(
                low, _mm256_add_epi32(_mm256_unpacklo_epi16(first, zero), _mm256_unpacklo_epi16(second, zero)));
            high = _mm256_add_epi32(
                high, _mm256_add_epi32(_mm256_unpackhi_epi16(first, zero), _mm256_unpackhi_epi16(second, zero)));
        }
        uint32_t lanes[kHalf / sizeof(uint32_t)];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi32(low, high));
        for (const uint32_t lane : lanes) sum += lane;
    }
    return sum;
}

// A few bytes in 32-bit words, and the rest, in one 64-bit total, which no length short of gigabytes can overflow.
uint64_t AddWords(ByteView data) {
    constexpr size_t kWord = sizeof(uint32_t);
    uint64_t sum = 0;
    for (; data.size() >= kWord; data = data.subspan(kWord)) {
        uint32_t word;
        std::memcpy(&word, data.data(), sizeof word);
        sum += word;
    }
    if (data.size() >= 2) {
        sum += static_cast<uint32_t>(data[0] | data[1] << 8);
        data = data.subspan(2);
    }
    if (!data.empty()) sum += data[0];
    return sum;
}

// The sum does not depend on byte order or word width, so it is taken in the machine's and swapped once. Two 128-bit
// totals of 64-bit words keep every carry, which the fold adds back in; two, so that their additions overlap.
uint16_t Sum(ByteView data) {
    constexpr size_t kWord = sizeof(uint64_t);
    constexpr size_t kBlock = 2 * sizeof(__m256i);
    // A header, or a segment without data: the 128-bit totals below cost more than they save on so few words.
    if (data.size() < kBlock) return std::rotl(Fold(AddWords(data)), 8);
    const uint64_t blocks = HasWideVectors() ? SumBlocks(data) : 0;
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
    const uint64_t sum = Fold(static_cast<uint64_t>(total)) + Fold(static_cast<uint64_t>(total >> 64)) + Fold(blocks);
    return std::rotl(Fold(sum + AddWords(data)), 8);
}

}  // namespace

uint16_t InetChecksum(ByteView data) {
    return static_cast<uint16_t>(~Sum(data));
}

uint16_t PseudoHeaderSum(ByteView ipHeader, uint16_t transportLength) {
    constexpr size_t kProtocol = 9;
    constexpr size_t kAddresses = 12;
    // The two addresses are four words, too few for the general sum to pay.
    ByteReader in(ipHeader.subspan(kAddresses, 2 * sizeof(uint32_t)));
    const uint64_t source = in.U32BE();
    const uint64_t dest = in.U32BE();
    return Fold((source >> 16) + (source & 0xFFFF) + (dest >> 16) + (dest & 0xFFFF) + ipHeader[kProtocol] +
                transportLength);
}

uint16_t PseudoHeaderChecksum(ByteView ipHeader, ByteView transport) {
    const uint64_t pseudo = PseudoHeaderSum(ipHeader, static_cast<uint16_t>(transport.size()));
    return static_cast<uint16_t>(~Fold(pseudo + Sum(transport)));
}

}  // namespace ql
