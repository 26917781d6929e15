// Signing and enciphering of finished session log files.
#include <openssl/evp.h>

#include "core/Trace.h"
#include "platform/ByteWriter.h"
#include "store/log/LogBody.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

using Digest = std::array<uint8_t, 16>;

constexpr size_t kChunkSize = 64 * 1024;
static_assert(kChunkSize % CBlowfish::kBlockSize == 0);

// Calls `onRecord` at each record and `onData` with its plain data, piece by piece. False when the file is damaged.
template <class OnRecord, class OnData>
bool ReadThrough(SessionFile& file, OnRecord onRecord, OnData onData) {
    ByteBuffer chunk;
    for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
        onRecord();
        for (size_t left = file.GetRecordLength(); left > 0; left -= chunk.size()) {
            chunk.resize(std::min(left, kChunkSize));
            if (file.Read(chunk) != chunk.size() || !onData(chunk)) return false;
        }
    }
    return file.AtEnd();
}

// Over the file's name, so that renaming shows too, and the plain data of all records.
std::optional<Digest> ComputeDigest(SessionFile& file) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const auto add = [&](ByteView bytes) { return EVP_DigestUpdate(md5.get(), bytes.data(), bytes.size()) == 1; };
    Digest digest{};
    const bool done = md5 && EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) == 1 &&
                      add(AsBytes(Format("%08X.QZ3", file.GetId()))) &&
                      ReadThrough(
                          file, [] {}, add) &&
                      EVP_DigestFinal_ex(md5.get(), digest.data(), nullptr) == 1;
    return done ? std::optional(digest) : std::nullopt;
}

bool WriteEnciphered(SessionFile& file, const SessionFileHeader& header, const CBlowfish& cipher, const Path& path) {
    const File copy = File::Open(path, File::Mode::Replace);
    ByteBuffer pending;
    ByteWriter out(pending);
    out.Write(header);
    const auto onRecord = [&] { out.Write(LogRecordHeader{file.GetRecordType(), file.GetRecordLength()}); };
    const auto onData = [&](MutableBytes data) {
        cipher.EncryptBuffer(data);
        out.Bytes(data);
        return pending.size() < kChunkSize || copy.Write(std::exchange(pending, {}));
    };
    return copy && ReadThrough(file, onRecord, onData) && copy.Write(pending);
}

}  // namespace

bool SessionFile::Crypt(uint32_t flags) {
    flags &= LogFlag::kSigned | LogFlag::kEnciphered | LogFlag::kHiddenContent;
    if (flags == 0) return true;
    const Hold hold(*this);
    if (!hold) {
        TraceWrite("Error: trying to crypt a file that was not opened");
        return false;
    }
    if (m_body->IsBeingWritten()) {
        TraceWrite("Error: trying to crypt a non finished file");
        return false;
    }
    if (flags & m_body->Header().flags & LogFlag::kEnciphered) {
        TraceWrite("Warning: trying to encrypt file that is already encrypted.\r\n");
        return true;
    }
    if (m_body->Flush() && ApplyCrypt(flags)) return true;
    TraceWrite("Error: encrypting file %d\r\n", m_id);
    return false;
}

bool SessionFile::ApplyCrypt(uint32_t flags) {
    SessionFileHeader header = m_body->Header();
    header.flags |= flags;
    if (flags & LogFlag::kSigned) {
        const std::optional<Digest> digest = ComputeDigest(*this);
        if (!digest) {
            TraceWrite("Error encrypting record.\r\n");
            return false;
        }
        header.digest = *digest;
    }
    if (!(flags & LogFlag::kEnciphered)) {
        m_body->ChangeHeader() = header;
        return m_body->Flush();
    }

    const Path copy = Path(m_body->GetPath()) += StagedFile::kSuffix;
    if (WriteEnciphered(*this, header, m_folder.GetCipher(), copy) && m_body->ReplaceWith(copy, header)) return true;
    TraceWrite("Error encryoting record.\r\n");
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    return false;
}

DigestResult SessionFile::TestDigest() {
    const Hold hold(*this);
    if (!hold) {
        TraceWrite("Error: trying to test encryption on a file that was not opened");
        return DigestResult::CannotOpen;
    }
    if (m_body->IsBeingWritten()) {
        TraceWrite("Error: trying to check encryption on a non finished file");
        return DigestResult::NotSigned;
    }
    if (!(m_body->Header().flags & LogFlag::kSigned)) return DigestResult::NotSigned;

    const std::optional<Digest> digest = ComputeDigest(*this);
    if (!digest) {
        if (FirstRecord()) TraceWrite("Error testing record .\r\n");
        TraceWrite("Error: testing file %s\r\n", m_body->GetPath());
        return DigestResult::Corrupted;
    }
    return *digest == m_body->Header().digest ? DigestResult::Intact : DigestResult::Modified;
}

DigestResult SessionFile::TestById(SessionLogFolder& folder, LogId id) {
    SessionFile file(folder);
    const LogOpenResult opened = file.OpenById(id, LogAccess::Read, 100ms);
    if (opened == LogOpenResult::Opened) return file.TestDigest();
    return opened == LogOpenResult::Busy ? DigestResult::Busy : DigestResult::CannotOpen;
}

}  // namespace ql
