/*
 * Draws a secret key from the kernel and hashes texts under it eight bytes at a time. Both text
 * hashes run the same loop and differ in the fold applied to the words, and each step feeds the
 * previous hash into the two-number KeyedHash.
 */
#include "platform/KeyedHash.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/ByteReader.h"
#include "platform/Error.h"

namespace ql {

void FillRandom(MutableBytes bytes) {
    while (!bytes.empty()) {
        const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
        // A signal may interrupt the call, and a large request may be filled in part, so the loop
        // goes on with what is left.
        if (count < 0 && errno != EINTR) throw Error("Cannot draw random bytes: " + ErrorText());
        if (count > 0) bytes = bytes.subspan(static_cast<size_t>(count));
    }
}

std::array<uint64_t, 4> detail::DrawHashKey() {
    std::array<uint8_t, 32> bytes{};
    FillRandom(bytes);
    auto key = std::bit_cast<std::array<uint64_t, 4>>(bytes);
    // This is the last multiplier; were it zero, every hash would be zero.
    key[3] |= 1;
    return key;
}

namespace {

constexpr uint64_t EachByte(uint8_t value) {
    return 0x0101010101010101ULL * value;
}

// Adds 0x20 to each byte from 'A' to 'Z'; the sums of the low seven bits cannot carry into the next byte.
constexpr uint64_t SmallLetters(uint64_t word) {
    const uint64_t low = word & EachByte(0x7F);
    const uint64_t fromA = low + EachByte(0x80 - 'A');
    const uint64_t beyondZ = low + EachByte(0x80 - 'Z' - 1);
    const uint64_t capitals = fromA & ~beyondZ & ~word & EachByte(0x80);
    return word | capitals >> 2;
}

template <class Fold>
uint64_t HashWords(std::string_view text, Fold fold) {
    ByteReader in(AsBytes(text));
    // Starting from the length keeps "a" apart from "\0a", whose tails are equal.
    uint64_t hash = text.size();
    while (in.Remaining() >= sizeof(uint64_t)) hash = KeyedHash(hash, fold(in.Read<uint64_t>()));
    uint64_t tail = 0;
    while (!in.AtEnd()) tail = tail << 8 | fold(uint64_t{in.U8()});
    return KeyedHash(hash, tail);
}

}  // namespace

uint64_t KeyedHash(std::string_view text) {
    return HashWords(text, [](uint64_t word) { return word; });
}

uint64_t KeyedHashNoCase(std::string_view text) {
    return HashWords(text, SmallLetters);
}

}  // namespace ql
