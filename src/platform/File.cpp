#include "platform/File.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Error.h"

namespace ql {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

int OpenFlags(File::Mode mode) {
    switch (mode) {
        case File::Mode::Read:
            return O_RDONLY;
        case File::Mode::Update:
            return O_RDWR;
        case File::Mode::OpenOrCreate:
            return O_RDWR | O_CREAT;
        case File::Mode::CreateNew:
            return O_RDWR | O_CREAT | O_EXCL;
        case File::Mode::Replace:
            return O_RDWR | O_CREAT;  // emptied once it proves ours
        case File::Mode::Append:
            return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

/// Repeats a system call that may write only a part.
template <class Call>
bool WriteWhole(ByteView bytes, Call call) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = call(bytes.subspan(done), done);
        if (count < 0 && errno != EINTR) return false;
        if (count > 0) done += static_cast<size_t>(count);
    }
    return true;
}

/// The account that owns what this thread makes: the effective one, unless the thread acts for another.
uid_t FileOwner() {
    // An id that is no account changes nothing and tells the present one.
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
}

/// Why the open file may not be written, as an errno; 0 if it may.
int RefusalOf(const Descriptor& file) {
    struct stat status {};
    if (fstat(file.Number(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    return status.st_uid == FileOwner() ? 0 : EPERM;
}

}  // namespace

void Descriptor::Close() {
    if (m_number < 0) return;
    const int reason = errno;
    close(std::exchange(m_number, -1));
    errno = reason;
}

File File::Open(const Path& path, Mode mode) {
    if (mode != Mode::Read) return OpenForWriting(path, mode);
    return File(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

File OpenForWriting(const Path& path, File::Mode mode) {
    return OpenForWritingIn(Descriptor(), path.c_str(), mode);
}

File OpenForWritingIn(const Descriptor& folder, const char* relativePath, File::Mode mode) {
    const int at = folder ? folder.Number() : AT_FDCWD;
    // A file that the open itself makes is a plain one of ours, so it needs none of the checks below: that saves four
    // system calls of the five for each session log.
    constexpr int kCommonFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (mode == File::Mode::CreateNew)
        return File(openat(at, relativePath, OpenFlags(mode) | kCommonFlags, kPrivateFile));
    // Without O_NONBLOCK a fifo in the file's place would hold the open until someone reads it.
    File file(openat(at, relativePath, OpenFlags(mode) | O_NONBLOCK | kCommonFlags, kPrivateFile));
    if (!file) return file;
    if (const int refusal = RefusalOf(file); refusal != 0) {
        file.Close();
        errno = refusal;
        return file;
    }
    fcntl(file.Number(), F_SETFL, fcntl(file.Number(), F_GETFL) & ~O_NONBLOCK);
    if (mode == File::Mode::Replace && !file.Truncate(0)) file.Close();
    return file;
}

uint64_t File::Size() const {
    struct stat status {};
    return fstat(Number(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

std::optional<size_t> File::ReadAt(uint64_t offset, MutableBytes buffer) const {
    size_t done = 0;
    while (done < buffer.size()) {
        const MutableBytes rest = buffer.subspan(done);
        const ssize_t count = pread(Number(), rest.data(), rest.size(), static_cast<off_t>(offset + done));
        if (count == 0) break;
        if (count < 0 && errno != EINTR) return std::nullopt;
        if (count > 0) done += static_cast<size_t>(count);
    }
    return done;
}

std::optional<ByteBuffer> File::ReadAll() const {
    // The stated size is only a hint: a file may grow, and those of /proc state none.
    constexpr size_t kSpare = 4096;
    ByteBuffer content(Size() + kSpare);
    for (size_t done = 0;; content.resize(2 * content.size())) {
        const std::optional<size_t> count = ReadAt(done, MutableBytes(content).subspan(done));
        if (!count) return std::nullopt;
        done += *count;
        if (done < content.size()) {
            content.resize(done);
            return content;
        }
    }
}

bool File::Write(ByteView bytes) const {
    return WriteWhole(bytes, [this](ByteView rest, size_t) { return write(Number(), rest.data(), rest.size()); });
}

bool File::WriteAt(uint64_t offset, ByteView bytes) const {
    return WriteWhole(bytes, [&](ByteView rest, size_t done) {
        return pwrite(Number(), rest.data(), rest.size(), static_cast<off_t>(offset + done));
    });
}

bool File::Truncate(uint64_t size) const {
    return ftruncate(Number(), static_cast<off_t>(size)) == 0;
}

bool File::Sync() const {
    return fsync(Number()) == 0;
}

bool File::IsAt(const Path& path) const {
    struct stat ours {};
    struct stat named {};
    return fstat(Number(), &ours) == 0 && stat(path.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
           ours.st_ino == named.st_ino;
}

bool CopyContent(const File& source, const File& target) {
    constexpr size_t kChunk = 64 * 1024;
    ByteBuffer chunk(kChunk);
    for (uint64_t offset = 0;;) {
        const std::optional<size_t> count = source.ReadAt(offset, chunk);
        if (!count || !target.Write(ByteView(chunk).first(*count))) return false;
        if (*count < chunk.size()) return true;
        offset += *count;
    }
}

std::optional<ByteBuffer> ReadFile(const Path& path) {
    const File file = File::Open(path, File::Mode::Read);
    return file ? file.ReadAll() : std::nullopt;
}

StagedFile::StagedFile(Path target, ByteView content) : m_target(std::move(target)), m_staged(m_target) {
    m_staged += kSuffix;
    unlink(m_staged.c_str());
    const File file = File::Open(m_staged, File::Mode::CreateNew);
    if (file && file.Write(content) && file.Sync()) return;
    const Error error = FileError("write", m_target);
    unlink(m_staged.c_str());
    throw error;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_staged(std::exchange(other.m_staged, {})) {}

StagedFile::~StagedFile() {
    if (!m_staged.empty()) unlink(m_staged.c_str());
}

void StagedFile::Commit() {
    if (rename(m_staged.c_str(), m_target.c_str()) != 0) throw FileError("replace", m_target);
    m_staged.clear();
}

void SaveAtomically(const Path& path, ByteView content) {
    StagedFile(path, content).Commit();
}

Descriptor OpenFolder(const Path& folder) {
    return Descriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool MakePrivateFolder(const Path& folder) {
    if (mkdir(folder.c_str(), kPrivateFolder) == 0) return true;
    if (errno == ENOENT && folder.has_parent_path() && MakePrivateFolder(folder.parent_path()) &&
        mkdir(folder.c_str(), kPrivateFolder) == 0) {
        return true;
    }
    struct stat status {};
    return errno == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool KeepFolderPrivate(const Path& folder) {
    const Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!opened || fstat(opened.Number(), &status) != 0) return false;
    constexpr mode_t kGroupAndOthers = 077;
    if (status.st_uid != FileOwner() || (status.st_mode & kGroupAndOthers) == 0) return true;
    return fchmod(opened.Number(), status.st_mode & ~kGroupAndOthers & ALLPERMS) == 0;
}

std::optional<uint64_t> FreeDiskSpace(const Path& path) {
    struct statvfs status {};
    if (statvfs(path.c_str(), &status) != 0) return std::nullopt;
    return uint64_t{status.f_bavail} * status.f_frsize;
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace ql
