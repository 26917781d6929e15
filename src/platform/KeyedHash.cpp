#include "platform/KeyedHash.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/ByteReader.h"
#include "platform/Error.h"

namespace ql {

void FillRandom(MutableBytes bytes) {
    while (!bytes.empty()) {
        const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
        if (count < 0 && errno != EINTR) throw Error("Cannot draw random bytes: " + ErrorText());
        if (count > 0) bytes = bytes.subspan(static_cast<size_t>(count));
    }
}

std::array<uint64_t, 4> detail::DrawHashKey() {
    std::array<uint8_t, 32> bytes{};
    FillRandom(bytes);
    auto key = std::bit_cast<std::array<uint64_t, 4>>(bytes);
    key[3] |= 1;
    return key;
}

uint64_t KeyedHash(std::string_view text) {
    ByteReader in(AsBytes(text));
    uint64_t hash = text.size();
    while (in.Remaining() >= sizeof(uint64_t)) hash = KeyedHash(hash, in.Read<uint64_t>());
    uint64_t tail = 0;
    while (!in.AtEnd()) tail = tail << 8 | in.U8();
    return KeyedHash(hash, tail);
}

}  // namespace ql
