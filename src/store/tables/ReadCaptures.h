// The capture files that a workspace has read to their end, so that a later start does not count them twice.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/SavedTable.h"

namespace ql {

/// What tells one capture file from another, and from the same file once it has changed.
struct CaptureIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified = 0;  ///< nanoseconds since the epoch
    std::string path;      ///< absolute, as the adapter named it

    bool operator==(const CaptureIdentity&) const = default;
};

/// Nothing when the file cannot be found.
std::optional<CaptureIdentity> IdentityOf(const Path& file);

/// Locks itself.
class ReadCaptures final : public SavedTable {
public:
    bool Contains(const CaptureIdentity& file) const;
    /// A file already listed stays listed once.
    void Add(const CaptureIdentity& file);
    size_t Count() const;

    std::string_view FileName() const override { return "ReadFiles.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    mutable std::mutex m_mutex;
    std::vector<CaptureIdentity> m_files;
};

}  // namespace ql
