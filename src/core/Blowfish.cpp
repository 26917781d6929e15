#include "core/Blowfish.h"

#include <algorithm>
#include <cstring>

#include "core/PiDigits.h"
#include "core/Settings.h"

namespace ql {
namespace {

constexpr std::string_view kDefaultCipherKey = "qwpm/718xut";

template <class Transform>
size_t ForEachBlock(MutableBytes buffer, Transform transform) {
    const size_t size = buffer.size() - buffer.size() % CBlowfish::kBlockSize;
    for (size_t at = 0; at < size; at += CBlowfish::kBlockSize) {
        uint32_t words[2];
        std::memcpy(words, &buffer[at], sizeof words);
        transform(words[0], words[1]);
        std::memcpy(&buffer[at], words, sizeof words);
    }
    return size;
}

}  // namespace

CBlowfish::CBlowfish(std::string_view key) {
    SetKey(key);
}

CBlowfish::CBlowfish(const CRegProfile& settings)
    : CBlowfish(settings.GetString("Security", "CipherKey", kDefaultCipherKey)) {}

void CBlowfish::SetKey(std::string_view key) {
    auto digit = kPiDigits.begin();
    const auto nextDigit = [&] { return *digit++; };
    std::ranges::generate(m_subkeys, nextDigit);
    for (auto& box : m_boxes) std::ranges::generate(box, nextDigit);

    size_t used = 0;
    for (uint32_t& subkey : m_subkeys) {
        uint32_t word = 0;
        for (int i = 0; i < 4 && !key.empty(); ++i) word = word << 8 | static_cast<uint8_t>(key[used++ % key.size()]);
        subkey ^= word;
    }

    uint32_t left = 0;
    uint32_t right = 0;
    const auto expand = [&](std::span<uint32_t> table) {
        for (size_t i = 0; i < table.size(); i += 2) {
            EncryptBlock(left, right);
            table[i] = left;
            table[i + 1] = right;
        }
    };
    expand(m_subkeys);
    for (auto& box : m_boxes) expand(box);
}

size_t CBlowfish::EncryptBuffer(MutableBytes buffer) const {
    return ForEachBlock(buffer, [this](uint32_t& left, uint32_t& right) { EncryptBlock(left, right); });
}

size_t CBlowfish::DecryptBuffer(MutableBytes buffer) const {
    return ForEachBlock(buffer, [this](uint32_t& left, uint32_t& right) { DecryptBlock(left, right); });
}

void CBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
    for (size_t round = 0; round < kRounds; ++round) {
        left ^= m_subkeys[round];
        right ^= Mix(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= m_subkeys[kRounds];
    left ^= m_subkeys[kRounds + 1];
}

void CBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
    for (size_t round = kRounds + 1; round > 1; --round) {
        left ^= m_subkeys[round];
        right ^= Mix(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= m_subkeys[1];
    left ^= m_subkeys[0];
}

uint32_t CBlowfish::Mix(uint32_t word) const {
    return ((m_boxes[0][word >> 24] + m_boxes[1][word >> 16 & 0xFF]) ^ m_boxes[2][word >> 8 & 0xFF]) +
           m_boxes[3][word & 0xFF];
}

}  // namespace ql
