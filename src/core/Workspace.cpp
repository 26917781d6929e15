/*
 * Works out the workspace folders from the settings and lets one program at a time claim a
 * workspace. The claim is an exclusive lock on the mark file, not the file's presence: a mark left
 * by a crash is unlocked and counts as stale. CheckWorkspaceLock only looks, LockWorkspace takes
 * the claim, and UnlockWorkspace gives it up.
 */
#include "core/Workspace.h"

#include <unistd.h>

#include <cerrno>

#include "core/Home.h"
#include "core/Settings.h"
#include "platform/ByteReader.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

constexpr const char* kDirectories = "Directories";

/// Absolute, and without a closing slash.
Path Normalized(const Path& folder) {
    const Path normal = std::filesystem::absolute(folder.empty() ? "." : folder).lexically_normal();
    // "/data/ws/" has no file name after its last slash, so its parent path, "/data/ws", is the
    // same folder.
    return normal.has_filename() ? normal : normal.parent_path();
}

}  // namespace

Workspace::Workspace(const Path& folder, Use use) : m_folder(Normalized(folder)), m_use(use) {}

void Workspace::Prepare() const {
    for (const Path& folder : {RulesFolder(), LogFolder(), StatisticsFolder()}) {
        if (!MakePrivateFolder(folder)) throw FileError("create", folder);
    }
}

bool IsValidWorkspace(const Path& folder) {
    std::error_code ignored;
    return is_regular_file(Workspace(folder).RulesFile(), ignored);
}

Path GetDataFolder(const CRegProfile& settings, const Home& home) {
    const std::string named = settings.GetString(kDirectories, "DATA");
    return Normalized(named.empty() ? home.DefaultWorkspace() : Path(named));
}

Path GetSecondaryDataFolder(const CRegProfile& settings) {
    return settings.GetString(kDirectories, "DATA_SECONDARY");
}

// DATA itself stays as it is. Both folders go into one Write, so the file does not get one without
// the other. False means that the target is already the current folder, or that the write failed.
bool ScheduleWorkspaceSwitch(CRegProfile& settings, const Home& home, const Path& target) {
    const Path current = GetDataFolder(settings, home);
    if (Normalized(target) == current) return false;
    return settings.Write({{kDirectories, "DATA_PRIMARY", current.string()},
                           {kDirectories, "DATA_SECONDARY", Normalized(target).string()}});
}

WorkspaceMark CheckWorkspaceLock(const Workspace& workspace) {
    const File mark = File::Open(workspace.MarkFile(), File::Mode::Read);
    if (!mark) return {};
    const ByteBuffer content = mark.ReadAll().value_or(ByteBuffer());
    // A shared lock is refused while a claim is held, yet two programs that merely look do not
    // block each other.
    return {TryLock(mark, LockKind::Shared) ? MarkState::Stale : MarkState::InUse, ByteReader(content).I32LE()};
}

MarkState WorkspaceClaim::LockWorkspace(const Workspace& workspace) {
    const Path path = workspace.MarkFile();
    for (;;) {
        MarkState before = MarkState::Absent;
        File mark = File::Open(path, File::Mode::CreateNew);
        if (!mark && errno == EEXIST) {
            before = MarkState::Stale;
            // The mark may vanish after the failed creation, so this opening creates it again if
            // need be.
            mark = File::Open(path, File::Mode::OpenOrCreate);
        }
        if (!mark) throw FileError("claim", path);
        if (!TryLock(mark, LockKind::Exclusive)) return MarkState::InUse;
        // Its last holder may have removed the mark between our opening and our locking it.
        if (!mark.IsAt(path)) continue;

        // The lock is the claim, so a disk too full for the process id does not stop the start.
        const int32_t process = getpid();
        std::ignore = mark.WriteAt(0, BytesOf(process)) && mark.Truncate(sizeof process);
        m_path = path;
        m_mark = std::move(mark);
        return before;
    }
}

void WorkspaceClaim::UnlockWorkspace() {
    if (!m_mark) return;
    // Unlinked while still locked: after closing, another program could claim the mark, and this
    // would remove its file.
    unlink(m_path.c_str());
    m_mark.Close();
}

}  // namespace ql
