// The signature of logs in the older layout: records {type, length, data} without a file header, of which one holds
// the MD5 digest of the file's name and of the data of all later records.
#include <openssl/evp.h>

#include "actions/Encryptor.h"
#include "core/Ascii.h"
#include "platform/ByteReader.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

constexpr Duration kLockPatience = 500ms;
constexpr Duration kLockRetryPause = 10ms;
constexpr size_t kDirectoryHeaderSize = 29;
constexpr uint16_t kSignatureType = 16;

using Digest = std::array<uint8_t, 16>;

struct SignatureRecord {
    uint32_t unused;
    uint32_t isSigned;
    Digest digest;
};
static_assert(sizeof(SignatureRecord) == 24);

DigestResult TestRecords(ByteReader in, std::string_view name) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!md5 || !EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr)) return DigestResult::CannotOpen;
    EVP_DigestUpdate(md5.get(), name.data(), name.size());

    std::optional<Digest> stored;
    while (in.Remaining() >= sizeof(LogRecordHeader)) {
        const auto type = static_cast<uint16_t>(in.U32LE());
        const uint32_t length = in.U32LE();
        if (type == kSignatureType) {
            const auto signature = in.Read<SignatureRecord>();
            if (!signature.isSigned) break;
            stored = signature.digest;
        } else {
            const ByteView data = in.Bytes(std::min<size_t>(length, in.Remaining()));
            if (stored) EVP_DigestUpdate(md5.get(), data.data(), data.size());
        }
    }
    if (!stored) return DigestResult::NotSigned;
    Digest computed{};
    EVP_DigestFinal_ex(md5.get(), computed.data(), nullptr);
    return computed == *stored ? DigestResult::Intact : DigestResult::Modified;
}

}  // namespace

DigestResult CEncryptor::VerifySignature(const Path& path) {
    const File file = File::Open(path, File::Mode::Read);
    if (!file) return DigestResult::CannotOpen;
    if (!LockWithin(file, LockKind::Shared, kLockPatience, kLockRetryPause)) return DigestResult::Busy;
    const std::optional<ByteBuffer> content = file.ReadAll();
    if (!content) return DigestResult::CannotOpen;

    const std::string name = ToUpper(path.filename().string());
    ByteReader in(*content);
    if (SplitOnce(name, '.').second == "DIR") in.Skip(kDirectoryHeaderSize);
    return TestRecords(in, name);
}

}  // namespace ql
