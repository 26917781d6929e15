#include "store/tables/ReadCaptures.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZReadFiles";
constexpr uint32_t kVersion = 1;

#pragma pack(push, 1)
/// The fixed part of a record; the path's bytes follow it.
struct StoredIdentity {
    uint64_t device;
    uint64_t inode;
    uint64_t size;
    int64_t modified;
    uint32_t pathLength;
};
#pragma pack(pop)
static_assert(sizeof(StoredIdentity) == 36);

}  // namespace

std::optional<CaptureIdentity> IdentityOf(const Path& file) {
    std::error_code error;
    const Path absolute = std::filesystem::absolute(file, error).lexically_normal();
    struct stat status {};
    if (error || ::stat(absolute.c_str(), &status) != 0) return std::nullopt;
    return CaptureIdentity{.device = status.st_dev,
                           .inode = status.st_ino,
                           .size = static_cast<uint64_t>(status.st_size),
                           .modified = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
                           .path = absolute.string()};
}

bool ReadCaptures::Contains(const CaptureIdentity& file) const {
    const std::lock_guard lock(m_mutex);
    return std::ranges::find(m_files, file) != m_files.end();
}

void ReadCaptures::Add(const CaptureIdentity& file) {
    const std::lock_guard lock(m_mutex);
    // A file that changed in place is listed anew; its old state can no longer be met.
    std::erase_if(m_files, [&](const CaptureIdentity& listed) { return listed.path == file.path; });
    m_files.push_back(file);
}

size_t ReadCaptures::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_files.size();
}

ByteBuffer ReadCaptures::Save() const {
    const std::lock_guard lock(m_mutex);
    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    out.U32LE(static_cast<uint32_t>(m_files.size()));
    for (const CaptureIdentity& identity : m_files) {
        out.Write(StoredIdentity{.device = identity.device,
                                 .inode = identity.inode,
                                 .size = identity.size,
                                 .modified = identity.modified,
                                 .pathLength = static_cast<uint32_t>(identity.path.size())});
        out.Text(identity.path);
    }
    return file;
}

bool ReadCaptures::Load(ByteView file) {
    ByteReader in(file);
    if (ReadHeading(in, kMagic) != kVersion) return false;
    const uint32_t count = in.U32LE();
    std::vector<CaptureIdentity> loaded;
    while (!in.Overrun() && loaded.size() < count) {
        const auto stored = in.Read<StoredIdentity>();
        const std::string_view path = in.Text(stored.pathLength);
        if (in.Overrun() || path.empty()) return false;
        loaded.push_back({.device = stored.device,
                          .inode = stored.inode,
                          .size = stored.size,
                          .modified = stored.modified,
                          .path = std::string(path)});
    }
    if (in.Overrun() || !in.AtEnd()) return false;
    const std::lock_guard lock(m_mutex);
    m_files = std::move(loaded);
    return true;
}

void ReadCaptures::Clear() {
    const std::lock_guard lock(m_mutex);
    m_files.clear();
}

}  // namespace ql
