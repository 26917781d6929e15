/*
 * Turns a secret into base64 text and back with one stored key. The constructor reads the key
 * file, or draws a key and stores it, and throws if it can do neither, so Encode and Decode always
 * have a key. Encode joins a fresh nonce, the cipher text and the tag; Decode takes them apart by
 * their fixed sizes. Crypt does the work in both directions.
 */
#include "core/StringCoder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/Ascii.h"
#include "platform/ByteReader.h"
#include "platform/Error.h"
#include "platform/KeyedHash.h"

namespace ql {
namespace {

// A sealed text is the base64 of: nonce, cipher text, tag.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

enum class Way { Open = 0, Seal = 1 };

/// Sealing fills the tag; opening checks it.
std::optional<ByteBuffer> Crypt(Way way, ByteView key, ByteView nonce, ByteView input, MutableBytes tag) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> owner(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX* const context = owner.get();
    const auto passTag = [&](int control) { return EVP_CIPHER_CTX_ctrl(context, control, kTagSize, tag.data()) == 1; };

    // The spare byte gives the final step a valid address even for an empty input. GCM writes
    // nothing there, and its output is as long as its input, so count is not needed afterwards.
    ByteBuffer output(input.size() + 1);
    int count = 0;
    // The order matters: opening must set the tag before the final step, which checks it, and
    // sealing can fetch the tag only after that step. Text from a failed opening is dropped.
    const bool done =
        EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(), static_cast<int>(way)) == 1 &&
        (input.empty() ||
         EVP_CipherUpdate(context, output.data(), &count, input.data(), static_cast<int>(input.size())) == 1) &&
        (way == Way::Seal || passTag(EVP_CTRL_GCM_SET_TAG)) &&
        EVP_CipherFinal_ex(context, &output.back(), &count) == 1 && (way == Way::Open || passTag(EVP_CTRL_GCM_GET_TAG));
    output.pop_back();
    return done ? std::optional(output) : std::nullopt;
}

std::string ToBase64(ByteView bytes) {
    // EVP_EncodeBlock also writes a closing zero, hence the 1. For 28 bytes the buffer is 4 * 10 +
    // 1 = 41, of which the 40 characters it reports are kept.
    ByteBuffer text(4 * ((bytes.size() + 2) / 3) + 1);
    text.resize(static_cast<size_t>(EVP_EncodeBlock(text.data(), bytes.data(), static_cast<int>(bytes.size()))));
    return std::string(AsText(text));
}

ByteBuffer FromBase64(std::string_view text) {
    ByteBuffer bytes(text.size());
    // EVP_DecodeBlock counts padding as zero bytes: 40 characters ending in "==" give 30, and less
    // 2 that is 28. It returns -1 for bad input, which ends as an empty buffer.
    const auto padding = static_cast<int>(text.size() - TrimRight(text, "=").size());
    const int count = EVP_DecodeBlock(bytes.data(), AsBytes(text).data(), static_cast<int>(text.size()));
    bytes.resize(static_cast<size_t>(std::max(count - padding, 0)));
    return bytes;
}

// The key file holds the key and then its SHA-256 digest, which tells a damaged file from a whole one. Files made
// before the digest hold the key alone; they get it added.
constexpr size_t kKeySize = 32;
constexpr size_t kDigestSize = 32;

ByteBuffer KeyDigest(ByteView key) {
    ByteBuffer digest(kDigestSize);
    if (EVP_Digest(key.data(), key.size(), digest.data(), nullptr, EVP_sha256(), nullptr) != 1) {
        throw Error("The cipher library cannot make a digest");
    }
    return digest;
}

void SaveKey(const Path& keyFile, ByteView key) {
    ByteBuffer content = ToBuffer(key);
    Append(content, KeyDigest(key));
    SaveAtomically(keyFile, content);
}

/// The stored key, checked. Throws Error for a file that is not one.
ByteBuffer ReadKey(const Path& keyFile, ByteView content) {
    const Error damaged("The key file " + keyFile.string() +
                        " is damaged, so the secrets sealed with it cannot be read. Put back a copy of it.");
    if (content.size() == kKeySize) {
        try {
            SaveKey(keyFile, content);
        } catch (const Error&) {
            // It serves as it is, unchecked, until a start may write the folder.
        }
        return ToBuffer(content);
    }
    if (content.size() != kKeySize + kDigestSize) throw damaged;
    const ByteView key = content.first(kKeySize);
    if (!std::ranges::equal(content.subspan(kKeySize), KeyDigest(key))) throw damaged;
    return ToBuffer(key);
}

}  // namespace

CKTAStrCrypt::CKTAStrCrypt(const Path& keyFile) {
    static_assert(sizeof(m_key) == kKeySize);
    if (const std::optional<ByteBuffer> stored = ReadFile(keyFile)) {
        std::ranges::copy(ReadKey(keyFile, *stored), m_key.begin());
    } else if (errno == ENOENT) {
        // Only a missing file leads to a new key. One drawn after some other read error would
        // replace the key that the stored texts need.
        FillRandom(m_key);
        SaveKey(keyFile, m_key);
    } else {
        throw FileError("read", keyFile);
    }
}

std::string CKTAStrCrypt::Encode(std::string_view text) const {
    ByteBuffer sealed(kNonceSize);
    // GCM must not see one nonce twice under the same key, so each call draws its own, and equal
    // texts give different results.
    FillRandom(sealed);
    std::array<uint8_t, kTagSize> tag{};
    const std::optional<ByteBuffer> cipherText = Crypt(Way::Seal, m_key, sealed, AsBytes(text), tag);
    if (!cipherText) throw Error("The cipher library cannot seal a secret");
    Append(sealed, *cipherText);
    Append(sealed, tag);
    return ToBase64(sealed);
}

std::string CKTAStrCrypt::Decode(std::string_view coded) const {
    const ByteBuffer sealed = FromBase64(coded.substr(0, coded.find('\0')));
    // Anything below 12 + 16 = 28 bytes cannot be a sealed text, and the subtraction of the tag
    // size would wrap around.
    if (sealed.size() < kNonceSize + kTagSize) return std::string(kUnusable);
    ByteReader in(sealed);
    const ByteView nonce = in.Bytes(kNonceSize);
    const ByteView cipherText = in.Bytes(in.Remaining() - kTagSize);
    ByteBuffer tag = ToBuffer(in.Rest());
    const std::optional<ByteBuffer> text = Crypt(Way::Open, m_key, nonce, cipherText, tag);
    return std::string(text ? AsText(*text) : kUnusable);
}

}  // namespace ql
