#include "platform/FileLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Error.h"

namespace ql {
namespace {

int Operation(LockKind kind) {
    return kind == LockKind::Shared ? LOCK_SH : LOCK_EX;
}

File OpenLockFile(const Path& path) {
    File file = File::Open(path, File::Mode::OpenOrCreate);
    if (!file) throw FileError("open", path);
    return file;
}

}  // namespace

bool TryLock(const Descriptor& file, LockKind kind) {
    return flock(file.Number(), Operation(kind) | LOCK_NB) == 0;
}

bool Lock(const Descriptor& file, LockKind kind) {
    return TEMP_FAILURE_RETRY(flock(file.Number(), Operation(kind))) == 0;
}

bool LockWithin(const Descriptor& file, LockKind kind, Duration limit, Duration pause) {
    const Duration deadline = Clock::Monotonic() + limit;
    while (!TryLock(file, kind)) {
        if (Clock::Monotonic() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

void Unlock(const Descriptor& file) {
    flock(file.Number(), LOCK_UN);
}

std::optional<FileLock> FileLock::TryAcquire(const Path& path) {
    File file = OpenLockFile(path);
    if (!TryLock(file, LockKind::Exclusive)) return std::nullopt;
    return FileLock(std::move(file));
}

FileLock FileLock::Acquire(const Path& path) {
    File file = OpenLockFile(path);
    if (!Lock(file, LockKind::Exclusive)) throw FileError("lock", path);
    return FileLock(std::move(file));
}

}  // namespace ql
