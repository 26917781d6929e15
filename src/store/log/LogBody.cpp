#include "store/log/LogBody.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Trace.h"
#include "platform/ByteReader.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr size_t kGatherLimit = 64 * 1024;
// Beyond this, over all open logs, records are written as they come.
constexpr size_t kTotalGatherLimit = 32 * 1024 * 1024;
constexpr size_t kSpareRoom = 768;
constexpr size_t kReadAheadSize = 8 * 1024;

bool LockAgainstProcesses(const File& file, Duration wait) {
    if (wait == kWaitForever) return Lock(file, LockKind::Exclusive);
    return LockWithin(file, LockKind::Exclusive, wait, 1ms);
}

// A viewed workspace may be read-only.
File OpenExisting(const Path& path) {
    File file = File::Open(path, File::Mode::Update);
    return file || errno == ENOENT ? std::move(file) : File::Open(path, File::Mode::Read);
}

}  // namespace

LogBody::LogBody(SessionLogFolder& folder, std::string path, LogId id)
    : m_folder(folder), m_path(std::move(path)), m_id(id) {}

LogBody::~LogBody() {
    EndHandOver();
    DropGathered();
    m_folder.ForgetBody(m_id);
}

void LogBody::BeginNew() {
    m_header.fileId = m_id;
    for (size_t slot = 0; slot < SessionFileHeader::kIndexSlots; ++slot) m_header.index[slot] = kUnsetIndexEntry;
    m_beingWritten = true;
    Gather(BytesOf(m_header));
}

bool LogBody::FinishWriting() {
    const bool written = Flush();
    m_beingWritten = false;
    if (m_diskSize == 0) m_removed = true;
    return written;
}

bool LogBody::FinishInMemory() {
    if (m_diskSize > 0 || m_lockDepth > 1 || !m_folder.HasHandOverRoom(m_gathered.size())) return false;
    m_handedOverBytes = m_gathered.size();
    m_folder.TakeHandOverRoom(m_handedOverBytes);
    m_awaitsDisk = true;
    m_beingWritten = false;
    m_lockDepth = 0;
    m_mutex.unlock();
    return true;
}

LogOpenResult LogBody::Lock(Duration wait) {
    if (wait == kWaitForever) {
        m_mutex.lock();
    } else if (!m_mutex.try_lock_until(std::chrono::system_clock::now() + wait)) {
        return LogOpenResult::Busy;
    }
    LogOpenResult result = m_removed ? LogOpenResult::Failed : LogOpenResult::Opened;
    if (m_lockDepth++ == 0 && !m_removed && !m_beingWritten && !m_awaitsDisk) {
        result = Attach(wait);
        if (result == LogOpenResult::Opened && !RefreshHeader()) result = LogOpenResult::Failed;
    }
    if (result != LogOpenResult::Opened) Unlock();
    return result;
}

void LogBody::Unlock() {
    if (--m_lockDepth == 0) {
        if (!m_beingWritten && !Flush()) {
            if (!m_gathered.empty() || m_headerChanged) CountLost();
            // Nothing keeps the bytes for a later try, so a log that is not on disk by now never will be.
            if (!m_gathered.empty() && m_diskSize == 0) m_folder.TellLost(m_id);
            DropGathered();
            m_headerChanged = false;
            m_removed |= m_awaitsDisk;
        }
        EndHandOver();
        Detach();
    }
    m_mutex.unlock();
}

LogOpenResult LogBody::Attach(Duration wait) {
    while (!m_file) {
        File file = OpenExisting(m_path);
        if (!file) {
            Report(" opening the file: " + m_path);
            return LogOpenResult::Failed;
        }
        if (TryLock(file, LockKind::Exclusive)) {
            m_file = std::move(file);
        } else if (!LockAgainstProcesses(file, wait)) {
            return LogOpenResult::Busy;
        } else if (file.IsAt(m_path)) {  // the holder may have deleted or replaced it
            m_file = std::move(file);
        }
    }
    return LogOpenResult::Opened;
}

void LogBody::Detach() {
    m_file.Close();
    m_readAhead = ByteBuffer();
    m_readError = false;
}

bool LogBody::RefreshHeader() {
    m_diskSize = m_file.Size();
    m_headerChanged = false;
    std::array<uint8_t, sizeof m_header> bytes{};
    if (m_diskSize >= bytes.size() && m_file.ReadAt(0, bytes) == bytes.size()) {
        m_header = ByteReader(bytes).Read<SessionFileHeader>();
        if (m_header.magic == SessionFileHeader::kMagic && m_header.headerLength >= bytes.size()) return true;
    }
    errno = EBADMSG;
    return Report("reading file header");
}

SessionFileHeader& LogBody::ChangeHeader() {
    m_headerChanged = true;
    return m_header;
}

bool LogBody::Append(const LogRecordHeader& record, ByteView data) {
    const size_t size = sizeof record + data.size();
    const bool fits = m_gathered.size() + size <= kGatherLimit && m_folder.m_gatheredBytes + size <= kTotalGatherLimit;
    if (fits) {
        Gather(BytesOf(record), data);
    } else if (!Flush() || !AppendOnDisk(BytesOf(record), data)) {
        CountLost();
        return false;
    }
    return true;
}

bool LogBody::ReadAt(uint64_t offset, MutableBytes out) {
    if (offset > Size() || out.size() > Size() - offset) return false;
    // Whole records are written at once, so a range within one lies on one side.
    if (offset < m_diskSize) return out.size() <= m_diskSize - offset && ReadFromDisk(offset, out);
    std::copy_n(m_gathered.data() + (offset - m_diskSize), out.size(), out.data());
    return true;
}

bool LogBody::ReadFromDisk(uint64_t offset, MutableBytes out) {
    if (!Attach()) return false;
    const auto read = [&](MutableBytes buffer) {
        if (m_file.ReadAt(offset, buffer) == buffer.size()) return true;
        m_readError = true;
        return Report("reading the record");
    };
    if (out.size() >= kReadAheadSize) return read(out);

    if (offset < m_readAheadOffset || offset + out.size() > m_readAheadOffset + m_readAhead.size()) {
        ByteBuffer ahead(std::min<uint64_t>(kReadAheadSize, m_diskSize - offset));
        if (!read(ahead)) return false;
        m_readAhead = std::move(ahead);
        m_readAheadOffset = offset;
    }
    std::copy_n(m_readAhead.data() + (offset - m_readAheadOffset), out.size(), out.data());
    return true;
}

bool LogBody::WriteAt(uint64_t offset, ByteView data) {
    if (offset > Size() || data.size() > Size() - offset) return false;
    if (offset >= m_diskSize) {
        std::ranges::copy(data, MutableBytes(m_gathered).subspan(offset - m_diskSize).begin());
        return true;
    }
    m_readAhead.clear();
    return Attach() && (m_file.WriteAt(offset, data) || Report("UpdateRecordData"));
}

bool LogBody::Truncate(uint64_t size) {
    if (!Flush() || !Attach()) return false;
    if (!m_file.Truncate(size)) return Report("cutting the file");
    m_diskSize = size;
    m_readAhead.clear();
    return true;
}

// The records go first, so that the header never points to what is not there.
bool LogBody::Flush() {
    if (m_removed) return false;
    if (!m_gathered.empty()) {
        if (!(m_diskSize == 0 ? CreateOnDisk() : AppendOnDisk(m_gathered))) return false;
        DropGathered();
    }
    return !m_headerChanged || WriteHeader();
}

void LogBody::FlushIfIdle() {
    if (!(m_beingWritten || m_awaitsDisk) || Lock(0ms) != LogOpenResult::Opened) return;
    // Most logs that are still only in memory will be dropped at their session's end.
    if (m_diskSize > 0 || m_header.childrenCreated > m_header.childrenDeleted) Flush();
    Unlock();
}

bool LogBody::CreateOnDisk() {
    const File file = m_folder.CreateLogFile(m_path);
    if (!file) return Report("creating file");

    std::memcpy(m_gathered.data(), &m_header, sizeof m_header);
    if (!file.Write(m_gathered)) {
        Report("Writing file header");
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        return false;
    }
    m_diskSize = m_gathered.size();
    m_headerChanged = false;
    m_folder.GetDiskWatch().ReportWritten();
    m_folder.GetDiskWatch().CheckDiskSpace(m_diskSize);
    return true;
}

bool LogBody::AppendOnDisk(ByteView first, ByteView second) {
    if (!Attach()) return false;
    if (m_file.WriteAt(m_diskSize, first) && m_file.WriteAt(m_diskSize + first.size(), second)) {
        m_diskSize += first.size() + second.size();
        m_folder.GetDiskWatch().CheckDiskSpace(first.size() + second.size());
        return true;
    }
    Report("Add Record");
    if (!m_file.Truncate(m_diskSize)) Report("cutting the file");
    return false;
}

bool LogBody::WriteHeader() {
    if (!Attach()) return false;
    if (!m_file.WriteAt(0, BytesOf(m_header))) return Report("Writing file header");
    m_headerChanged = false;
    return true;
}

bool LogBody::Remove() {
    if (m_diskSize > 0) {
        std::error_code error;
        std::filesystem::remove(m_path, error);
        if (error) {
            errno = error.value();
            return Report("deleting file");
        }
    }
    m_removed = true;
    m_beingWritten = false;
    EndHandOver();
    DropGathered();
    m_headerChanged = false;
    return true;
}

bool LogBody::ReplaceWith(const Path& copy, const SessionFileHeader& header) {
    std::error_code error;
    std::filesystem::rename(copy, m_path, error);
    if (error) {
        errno = error.value();
        return Report("replacing file");
    }
    m_header = header;
    Detach();
    return true;
}

// A record's header and its data are counted together, since every writer of every log adds to the count.
void LogBody::Gather(ByteView first, ByteView second) {
    // The spare room is for the small records that follow a large one.
    const size_t added = first.size() + second.size();
    const size_t needed = m_gathered.size() + added;
    if (needed > m_gathered.capacity()) m_gathered.reserve(std::max(needed + kSpareRoom, 2 * m_gathered.size()));
    // One call of the insertion, which is then made inline; two are not.
    for (const ByteView part : {first, second}) ql::Append(m_gathered, part);
    m_folder.m_gatheredBytes += added;
}

void LogBody::DropGathered() {
    m_folder.m_gatheredBytes -= m_gathered.size();
    m_gathered = ByteBuffer();
}

void LogBody::EndHandOver() {
    m_awaitsDisk = false;
    if (m_handedOverBytes > 0) m_folder.GiveBackHandOverRoom(std::exchange(m_handedOverBytes, 0));
}

void LogBody::CountLost() {
    if (!std::exchange(m_lost, true)) ++m_folder.m_unwritten;
}

bool LogBody::Report(std::string_view operation) {
    const int error = errno;
    if (error == ENOSPC || error == EDQUOT) {
        m_folder.GetDiskWatch().ReportDiskFull();
        return false;
    }
    if (m_folder.m_errorLines.Allow()) {
        TraceWrite("Error accessing session file,operation: %s, error:%s\r\n", operation, ErrorText(error));
    }
    if (m_beingWritten || m_awaitsDisk) m_folder.GetDiskWatch().ReportUnwritable(m_path, error);
    return false;
}

}  // namespace ql
