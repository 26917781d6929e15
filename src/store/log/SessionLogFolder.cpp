#include "store/log/SessionLogFolder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <span>

#include "core/Ascii.h"
#include "core/Format.h"
#include "store/log/LogBody.h"

namespace ql {
namespace {

constexpr std::string_view kExtension = ".QZ3";
constexpr size_t kIdDigits = 8;
// Logs that wait in memory for their alert; beyond this a log is written by its creator and opened again. Live at
// 2 Gbit/s on cores that other work shares, the executer can fall more than 8 MiB behind for a moment; half of what all
// logs may gather leaves the other half to those still being written.
constexpr size_t kHandOverLimit = 16 * 1024 * 1024;
// The list of handed-over logs is cleared of those written whenever it reaches a power of two beyond this.
constexpr size_t kPruneFrom = 1024;

// "FOLDER/SUBFOLDER/ID.QZ3", the subfolder in decimal and the id in eight upper-case hex digits. Every new log needs
// one, so it is written straight into its text.
std::string PathOfLog(std::string_view logFolder, LogId id) {
    if (id < 0) return Format("%s/%d/%08X.QZ3", logFolder, id / SessionLogFolder::kFilesPerFolder, id);
    std::string path;
    path.reserve(logFolder.size() + 1 + std::numeric_limits<LogId>::digits10 + 2 + kIdDigits + kExtension.size());
    path += logFolder;
    path += '/';
    std::array<char, std::numeric_limits<LogId>::digits10 + 1> folder{};
    const auto end = std::to_chars(folder.begin(), folder.end(), id / SessionLogFolder::kFilesPerFolder).ptr;
    path.append(folder.begin(), end);
    path += '/';
    static_assert(sizeof(LogId) * 2 <= kIdDigits, "a non-negative id fits the digits");
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::array<char, kIdDigits> digits{};
    auto value = static_cast<uint32_t>(id);
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4) *digit = kHexDigits[value & 0xF];
    path.append(digits.begin(), digits.end());
    path += kExtension;
    return path;
}

// The subfolder of a log's path.
std::string_view FolderOf(std::string_view logPath) {
    return logPath.substr(0, logPath.size() - kIdDigits - kExtension.size() - 1);
}

LogId IdAfter(LogId id) {
    return id == std::numeric_limits<LogId>::max() ? 0 : id + 1;
}

Descriptor OpenOrMakeFolder(const Path& folder) {
    Descriptor opened = OpenFolder(folder);
    if (!opened && errno == ENOENT && MakePrivateFolder(folder)) opened = OpenFolder(folder);
    return opened;
}

bool IsOnDisk(const Path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// A folder that cannot be listed is empty.
std::vector<std::filesystem::directory_entry> Entries(const Path& folder) {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        entries.push_back(*at);
    }
    return entries;
}

// Ascending by number; a name that is no number counts as 0.
std::vector<std::pair<uint32_t, Path>> Subfolders(const Path& logFolder) {
    std::vector<std::pair<uint32_t, Path>> folders;
    for (const auto& entry : Entries(logFolder)) {
        if (std::error_code ignored; entry.is_symlink(ignored) || !entry.is_directory(ignored)) continue;
        folders.emplace_back(ParseNumber<uint32_t>(entry.path().filename().native()).value_or(0), entry.path());
    }
    std::ranges::sort(folders);
    return folders;
}

std::vector<LogId> LogsIn(const Path& subfolder) {
    std::vector<LogId> ids;
    for (const auto& entry : Entries(subfolder)) {
        const LogId id = SessionLogFolder::IdOfFile(entry.path());
        if (id >= 0 && subfolder.filename() == std::to_string(id / SessionLogFolder::kFilesPerFolder))
            ids.push_back(id);
    }
    std::ranges::sort(ids);
    return ids;
}

// Numbering goes on in the highest subfolder even when it is empty: it was made for logs that were given out, and
// something may still name them.
LogId IdAfterHighest(const Path& logFolder) {
    const auto folders = Subfolders(logFolder);
    constexpr uint32_t kHighestFolder = std::numeric_limits<LogId>::max() / SessionLogFolder::kFilesPerFolder;
    LogId next = 0;
    if (!folders.empty() && folders.back().first <= kHighestFolder) {
        next = static_cast<LogId>(folders.back().first) * SessionLogFolder::kFilesPerFolder;
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (const std::vector<LogId> ids = LogsIn(folder->second); !ids.empty())
            return std::max(next, IdAfter(ids.back()));
    }
    return next;
}

}  // namespace

SessionLogFolder::SessionLogFolder(Path logFolder, CBlowfish cipher, NoticeSink& notices)
    : m_cipher(cipher), m_diskWatch(notices) {
    SetWorkspace(std::move(logFolder));
}

void SessionLogFolder::SetWorkspace(Path logFolder) {
    WriteHandedOver();
    const LogId nextId = IdAfterHighest(logFolder);
    const std::lock_guard lock(m_mutex);
    if (logFolder != m_path) m_open.clear();
    m_path = std::move(logFolder);
    m_nextId = nextId;
    m_freshFolder.reset();
    const std::lock_guard heldLock(m_heldMutex);
    m_held = {};
}

Path SessionLogFolder::GetWorkspace() const {
    const std::lock_guard lock(m_mutex);
    return m_path;
}

Path SessionLogFolder::GetPath(LogId id) const {
    return PathOfLog(GetWorkspace().native(), id);
}

LogId SessionLogFolder::IdOfFile(const Path& path) {
    const std::string name = path.filename();
    if (name.size() != kIdDigits + kExtension.size() || !name.ends_with(kExtension)) return kNoLog;
    return std::max(ParseNumber<LogId>(name.substr(0, kIdDigits), 16).value_or(kNoLog), kNoLog);
}

bool SessionLogFolder::Exists(LogId id) const {
    std::shared_ptr<LogBody> body;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_open.find(id); found != m_open.end()) body = found->second.lock();
    }
    return (body && (body->IsBeingWritten() || body->AwaitsDisk())) || (id >= 0 && IsOnDisk(GetPath(id)));
}

std::vector<LogId> SessionLogFolder::ListLogs() const {
    WriteHandedOver();
    std::vector<LogId> ids;
    for (const auto& [number, folder] : Subfolders(GetWorkspace())) {
        std::ranges::copy(LogsIn(folder), std::back_inserter(ids));
    }
    return ids;
}

// A file or a link where a subfolder of logs should be may stand in front of the real one.
std::vector<Path> SessionLogFolder::UnreadableFolders() const {
    std::vector<Path> unreadable;
    for (const auto& entry : Entries(GetWorkspace())) {
        const Path& folder = entry.path();
        std::error_code error;
        if (entry.is_symlink(error) || !entry.is_directory(error)) {
            if (ParseNumber<uint32_t>(folder.filename().native())) unreadable.push_back(folder);
            continue;
        }
        for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
            std::ignore = std::filesystem::symlink_status(at->path(), error);
        }
        if (error) unreadable.push_back(folder);
    }
    std::ranges::sort(unreadable);
    return unreadable;
}

LogId SessionLogFolder::GetNextId() const {
    const std::lock_guard lock(m_mutex);
    return m_nextId;
}

void SessionLogFolder::RaiseNextId(LogId id) {
    const std::lock_guard lock(m_mutex);
    m_nextId = std::max(m_nextId, id);
}

void SessionLogFolder::FlushOpenLogs(Duration handedOverFor) {
    WriteHandedOver(handedOverFor);
    std::vector<std::shared_ptr<LogBody>> bodies;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [id, body] : m_open) bodies.push_back(body.lock());
    }
    // Those that wait in memory are the handed-over ones, whose time may not have come.
    for (const auto& body : bodies) {
        if (body && !body->AwaitsDisk()) body->FlushIfIdle();
    }
}

void SessionLogFolder::KeepUntilFlushed(std::shared_ptr<LogBody> body) {
    // Most are written within milliseconds, and each holds its body until it is let go. A body that goes takes the
    // lock, so those are let go after it is released.
    std::vector<HandedOver> written;
    const std::lock_guard lock(m_mutex);
    if (m_handedOver.size() >= kPruneFrom && std::has_single_bit(m_handedOver.size())) {
        const auto rest = std::stable_partition(m_handedOver.begin(), m_handedOver.end(),
                                                [](const HandedOver& entry) { return entry.body->AwaitsDisk(); });
        written.assign(std::make_move_iterator(rest), std::make_move_iterator(m_handedOver.end()));
        m_handedOver.erase(rest, m_handedOver.end());
    }
    m_handedOver.push_back({Clock::Monotonic(), std::move(body)});
}

bool SessionLogFolder::HasHandOverRoom(size_t bytes) const {
    return m_handedOverBytes.load() + bytes <= kHandOverLimit;
}

bool SessionLogFolder::WaitForHandOverRoom(size_t bytes, Duration patience) {
    if (HasHandOverRoom(bytes)) return true;
    std::unique_lock lock(m_roomMutex);
    ++m_roomWaiters;
    const bool room = m_roomMade.wait_for(lock, patience, [&] { return HasHandOverRoom(bytes); });
    --m_roomWaiters;
    return room;
}

void SessionLogFolder::TakeHandOverRoom(size_t bytes) {
    m_handedOverBytes += bytes;
}

void SessionLogFolder::GiveBackHandOverRoom(size_t bytes) {
    m_handedOverBytes -= bytes;
    // Under the lock, so that a waiter between its test and its sleep does not miss it.
    if (m_roomWaiters.load() > 0) {
        const std::lock_guard lock(m_roomMutex);
        m_roomMade.notify_all();
    }
}

// One that is locked is written by its holder.
void SessionLogFolder::WriteHandedOver(Duration handedOverFor) const {
    const Duration before = Clock::Monotonic() - handedOverFor;
    std::vector<HandedOver> bodies;
    size_t due = 0;
    {
        const std::lock_guard lock(m_mutex);
        bodies = std::exchange(m_handedOver, {});
        // Handed over in order, so those that may wait on are the last ones; one that was written waits no longer.
        due = std::ranges::find_if(bodies, [&](const HandedOver& entry) { return entry.since > before; }) -
              bodies.begin();
        for (HandedOver& entry : std::span(bodies).subspan(due)) {
            if (entry.body->AwaitsDisk()) m_handedOver.push_back(std::move(entry));
        }
    }
    // The last reference to a body may go here, and it then takes the lock.
    for (const HandedOver& entry : std::span(bodies).first(due)) entry.body->FlushIfIdle();
}

void SessionLogFolder::SetLostLogListener(LostLogListener listener) {
    const std::lock_guard lock(m_listenerMutex);
    m_lostLogListener = std::move(listener);
}

void SessionLogFolder::TellLost(LogId id) {
    const std::lock_guard lock(m_listenerMutex);
    if (m_lostLogListener) m_lostLogListener(id);
}

File SessionLogFolder::CreateLogFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == path.npos) return File::Open(path, File::Mode::CreateNew);
    const std::string_view folder = std::string_view(path).substr(0, slash);
    const char* const name = path.c_str() + slash + 1;
    std::shared_ptr<const HeldFolder> held = HeldFolderOf(folder);
    if (held) {
        // ENOENT: the folder was deleted after it was opened, and the path may lead to a new one.
        File file = OpenForWritingIn(held->folder, name, File::Mode::CreateNew);
        if (file || errno != ENOENT) return file;
    }
    // One maker opens the folder, or makes it, while the others that need it wait, rather than each walking the whole
    // path for its file and opening the folder for itself.
    const std::lock_guard lock(m_openingMutex);
    if (const auto now = HeldFolderOf(folder); now != held) {
        held = now;
    } else if (Descriptor opened = OpenOrMakeFolder(Path(folder))) {
        held = std::make_shared<HeldFolder>(HeldFolder{std::string(folder), std::move(opened)});
        Hold(held);
    } else {
        held = nullptr;
    }
    // Without the folder, the file's path tells why.
    return held ? OpenForWritingIn(held->folder, name, File::Mode::CreateNew) : File::Open(path, File::Mode::CreateNew);
}

std::shared_ptr<const SessionLogFolder::HeldFolder> SessionLogFolder::HeldFolderOf(std::string_view folder) {
    if (folder.empty()) return nullptr;
    const std::lock_guard lock(m_heldMutex);
    const auto found = std::ranges::find_if(m_held, [&](const auto& held) { return held && held->path == folder; });
    return found != m_held.end() ? *found : nullptr;
}

// One that stands for the same path goes, and otherwise the one made longest ago.
void SessionLogFolder::Hold(std::shared_ptr<const HeldFolder> folder) {
    std::shared_ptr<const HeldFolder> dropped;  // closed after the lock is left
    const std::lock_guard lock(m_heldMutex);
    auto last = std::ranges::find_if(m_held, [&](const auto& held) { return held && held->path == folder->path; });
    if (last == m_held.end()) --last;
    dropped = std::move(*last);
    std::move_backward(m_held.begin(), last, std::next(last));
    m_held.front() = std::move(folder);
}

void SessionLogFolder::RemoveEmptyFolders() const {
    const auto current = static_cast<uint32_t>(GetFolderNumber());
    for (const auto& [number, folder] : Subfolders(GetWorkspace())) {
        if (std::error_code notEmpty; number < current) std::filesystem::remove(folder, notEmpty);
    }
}

// The body is made between the two holds of the lock, which the parsers' workers contend for.
std::shared_ptr<LogBody> SessionLogFolder::NewBody() {
    for (;;) {
        auto [id, path] = TakeFreeId();
        auto body = std::make_shared<LogBody>(*this, std::move(path), id);
        body->BeginNew();
        const std::lock_guard lock(m_mutex);
        // A log that was opened by its id in the meantime keeps it.
        if (m_open.try_emplace(id, body).second) return body;
    }
}

std::pair<LogId, std::string> SessionLogFolder::TakeFreeId() {
    const std::lock_guard lock(m_mutex);
    for (;;) {
        const LogId id = std::exchange(m_nextId, IdAfter(m_nextId));
        std::string path = PathOfLog(m_path.native(), id);
        if (id % kFilesPerFolder == 0 && !IsOnDisk(Path(FolderOf(path)))) m_freshFolder = id / kFilesPerFolder;
        if (m_open.contains(id) || (m_freshFolder != id / kFilesPerFolder && IsOnDisk(path))) continue;
        return {id, std::move(path)};
    }
}

std::shared_ptr<LogBody> SessionLogFolder::ShareBody(LogId id) {
    const std::lock_guard lock(m_mutex);
    std::weak_ptr<LogBody>& shared = m_open[id];
    std::shared_ptr<LogBody> body = shared.lock();
    if (!body) shared = body = std::make_shared<LogBody>(*this, PathOfLog(m_path.native(), id), id);
    return body;
}

void SessionLogFolder::ForgetBody(LogId id) {
    const std::lock_guard lock(m_mutex);
    // Somebody may have opened the file anew in the meantime.
    if (const auto found = m_open.find(id); found != m_open.end() && found->second.expired()) m_open.erase(found);
}

}  // namespace ql
