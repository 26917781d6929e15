// The bytes of one session log file and its lock, shared by all handles that have the file open.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/File.h"
#include "store/log/SessionFile.h"

namespace ql {

/// The file is what lies on disk followed by what is gathered in memory. While the handle that created it is open,
/// this object knows its header and size; afterwards another process may change it, so each first lock reads them anew.
/// Everything but `Lock`, `IsBeingWritten`, `AwaitsDisk` and `FlushIfIdle` needs the lock.
class LogBody {
public:
    LogBody(SessionLogFolder& folder, std::string path, LogId id);
    ~LogBody();

    /// Makes this a new file, before anybody else knows of it.
    void BeginNew();
    bool IsBeingWritten() const { return m_beingWritten; }
    bool FinishWriting();
    /// Ends the writing and gives up the last lock, but leaves the creation of the file to the next holder's unlocking.
    /// False, and nothing is done, when part of it is on disk or too much waits in memory.
    bool FinishInMemory();
    bool AwaitsDisk() const { return m_awaitsDisk; }

    LogOpenResult Lock(Duration wait);
    void Unlock();

    Path GetPath() const { return m_path; }
    uint64_t Size() const { return m_diskSize + m_gathered.size(); }
    const SessionFileHeader& Header() const { return m_header; }
    SessionFileHeader& ChangeHeader();

    bool Append(const LogRecordHeader& record, ByteView data);
    bool ReadAt(uint64_t offset, MutableBytes out);
    bool HadReadError() const { return m_readError; }
    bool WriteAt(uint64_t offset, ByteView data);
    bool Truncate(uint64_t size);
    bool Flush();
    void FlushIfIdle();
    bool Remove();
    /// Renames a finished copy, which has this header, over the file.
    bool ReplaceWith(const Path& copy, const SessionFileHeader& header);

private:
    /// Traces errno, and tells the user when logs cannot be written. Always false.
    bool Report(std::string_view operation);
    /// Some of the log's records did not reach the disk.
    void CountLost();
    LogOpenResult Attach(Duration wait);
    bool Attach() { return Attach(kWaitForever) == LogOpenResult::Opened; }
    void Detach();
    bool RefreshHeader();
    bool WriteHeader();
    bool CreateOnDisk();
    bool AppendOnDisk(ByteView first, ByteView second = {});
    bool ReadFromDisk(uint64_t offset, MutableBytes out);
    void Gather(ByteView first, ByteView second = {});
    void DropGathered();
    /// Ends the wait in memory, once the log is written or given up.
    void EndHandOver();

    SessionLogFolder& m_folder;
    /// A path object would take several times the length of its text, and many logs may be open at once.
    const std::string m_path;
    const LogId m_id;

    std::recursive_timed_mutex m_mutex;
    int m_lockDepth = 0;
    File m_file;  ///< open, and locked against other processes, only within a lock

    SessionFileHeader m_header;
    bool m_headerChanged = false;
    std::atomic<bool> m_beingWritten = false;
    std::atomic<bool> m_awaitsDisk = false;
    bool m_removed = false;
    bool m_readError = false;
    bool m_lost = false;
    uint64_t m_diskSize = 0;       ///< 0 until the file is on disk
    size_t m_handedOverBytes = 0;  ///< its share of the folder's room for logs that wait in memory
    ByteBuffer m_gathered;

    ByteBuffer m_readAhead;
    uint64_t m_readAheadOffset = 0;
};

/// Holds a handle's lock for one operation.
class SessionFile::Hold {
public:
    explicit Hold(SessionFile& file) : m_file(file), m_held(file.Lock()) {}
    ~Hold() {
        if (m_held) m_file.Unlock();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    explicit operator bool() const { return m_held; }

private:
    SessionFile& m_file;
    const bool m_held;
};

}  // namespace ql
