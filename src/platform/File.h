// Descriptors and files. What is created here is private to its owner and never inherited by a started program.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "platform/Bytes.h"

namespace ql {

using Path = std::filesystem::path;

/// Owns a descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : m_number(number) {}
    Descriptor(Descriptor&& other) noexcept : m_number(std::exchange(other.m_number, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(m_number, other.m_number);
        return *this;
    }
    ~Descriptor() { Close(); }

    explicit operator bool() const { return m_number >= 0; }
    int Number() const { return m_number; }
    void Close();

private:
    int m_number = -1;
};

/// An open file. Nothing here throws: a failure is false or empty, with the reason in errno.
class File : public Descriptor {
public:
    enum class Mode {
        Read,
        Update,        ///< read and write an existing file
        OpenOrCreate,  ///< read and write, made when missing
        CreateNew,     ///< read and write; fails when the name is taken
        Replace,       ///< read and write, made or emptied
        Append,        ///< every write goes to the end; made when missing
    };

    using Descriptor::Descriptor;
    /// Every mode but Read opens as OpenForWriting does.
    static File Open(const Path& path, Mode mode);

    uint64_t Size() const;
    /// Fills as much of the buffer as the file has from the offset on, and returns how much that was.
    std::optional<size_t> ReadAt(uint64_t offset, MutableBytes buffer) const;
    std::optional<ByteBuffer> ReadAll() const;
    [[nodiscard]] bool Write(ByteView bytes) const;
    [[nodiscard]] bool WriteAt(uint64_t offset, ByteView bytes) const;
    [[nodiscard]] bool Truncate(uint64_t size) const;
    [[nodiscard]] bool Sync() const;
    /// Whether the path still leads to this very file.
    bool IsAt(const Path& path) const;
};

/// Opens a file that the program writes, appends to or updates, and makes it with mode 0600 where the mode lets it.
/// A symbolic link is never followed (ELOOP), and the file must be a plain one (EINVAL) that belongs to the account
/// we make files as (EPERM), so that a name planted in a folder cannot lead our writes into another file.
File OpenForWriting(const Path& path, File::Mode mode);

/// The same for a path relative to a folder held open (see OpenFolder), which spares the kernel walking the folder's
/// own path again.
File OpenForWritingIn(const Descriptor& folder, const char* relativePath, File::Mode mode);

/// Holds a folder open for OpenForWritingIn: a link on the way is followed, as in any path. Files made in it after it
/// was moved go where it went; one made after it was deleted fails with ENOENT.
Descriptor OpenFolder(const Path& folder);

/// Writes the source's bytes at the target's position. False with the reason in errno.
[[nodiscard]] bool CopyContent(const File& source, const File& target);

/// The whole file, or nothing with the reason in errno.
std::optional<ByteBuffer> ReadFile(const Path& path);

/// A file written beside its target and renamed over it by Commit, so that a crash leaves the old or the new one
/// whole. Without Commit it vanishes. Both steps throw Error. The rename replaces a link in the target's place, never
/// the file that it leads to.
class StagedFile {
public:
    static constexpr std::string_view kSuffix = ".saving";

    StagedFile(Path target, ByteView content);
    StagedFile(StagedFile&& other) noexcept;
    ~StagedFile();

    void Commit();

private:
    Path m_target;
    Path m_staged;
};

/// Writes, syncs and renames. Throws Error.
void SaveAtomically(const Path& path, ByteView content);

/// Makes the folder and its missing parents with mode 0700.
[[nodiscard]] bool MakePrivateFolder(const Path& folder);

/// Takes from a folder of ours what group and others may do in it; one of another owner stays as it is.
[[nodiscard]] bool KeepFolderPrivate(const Path& folder);

/// The bytes that we may still write on the path's file system.
std::optional<uint64_t> FreeDiskSpace(const Path& path);

/// Lets the process open as many files as its hard limit allows.
void RaiseOpenFileLimit();

}  // namespace ql
