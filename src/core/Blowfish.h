// The system's symmetric cipher: Blowfish over whole 8-byte blocks, each taken as two little-endian words.
#pragma once

#include <array>
#include <string_view>

#include "platform/Bytes.h"

namespace ql {

class CRegProfile;

/// Once keyed, one object may serve several threads.
class CBlowfish {
public:
    static constexpr size_t kBlockSize = 8;

    explicit CBlowfish(std::string_view key);
    /// With the installation's key, which serves session logs and the agent link.
    explicit CBlowfish(const CRegProfile& settings);

    /// Only the first 72 bytes count; an empty key acts as one zero byte.
    void SetKey(std::string_view key);

    /// In place. The last size % 8 bytes stay as they are; the result is the number of bytes changed.
    size_t EncryptBuffer(MutableBytes buffer) const;
    size_t DecryptBuffer(MutableBytes buffer) const;

    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

private:
    static constexpr size_t kRounds = 16;

    uint32_t Mix(uint32_t word) const;

    std::array<uint32_t, kRounds + 2> m_subkeys{};
    std::array<std::array<uint32_t, 256>, 4> m_boxes{};
};

}  // namespace ql
