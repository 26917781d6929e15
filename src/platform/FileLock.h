// Advisory locks on open files. They exclude other openings of the file, also in this process, and die with
// their holder.
#pragma once

#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

enum class LockKind { Shared, Exclusive };

/// The lock lasts until Unlock, or until the file is closed.
[[nodiscard]] bool TryLock(const Descriptor& file, LockKind kind);
[[nodiscard]] bool Lock(const Descriptor& file, LockKind kind);
/// Tries again every `pause` until the lock is had or `limit` has passed.
[[nodiscard]] bool LockWithin(const Descriptor& file, LockKind kind, Duration limit, Duration pause);
void Unlock(const Descriptor& file);

/// An exclusive lock on a file that exists for that purpose and is made when missing.
class FileLock {
public:
    /// Nothing when another holds it. Throws Error when the file cannot be opened.
    static std::optional<FileLock> TryAcquire(const Path& path);
    /// Waits for the holder. Throws Error when the file cannot be opened.
    static FileLock Acquire(const Path& path);

    const File& LockedFile() const { return m_file; }

private:
    explicit FileLock(File file) : m_file(std::move(file)) {}

    File m_file;
};

}  // namespace ql
