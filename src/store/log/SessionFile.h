// A handle on one session log file: creates, appends to, reads, signs and deletes it.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/File.h"
#include "store/log/LogFormat.h"

namespace ql {

class LogBody;
class SessionLogFolder;

enum class LogAccess { Read, Append };
enum class LogOpenResult { Busy = -1, Failed = 0, Opened = 1 };
enum class DigestResult { Busy = 0, Intact = 1, Modified = 2, CannotOpen = 3, NotSigned = 4, Corrupted = 5 };

enum class LogDeleteResult {
    Deleted,
    PutOff,  ///< it has children, and goes with the last of them
    InUse,   ///< its session is still writing it
    Failed,
};

inline constexpr Duration kWaitForever = Duration::max();

/// One thread at a time uses a handle; any number of handles may share a file, and all see the same records.
/// Every operation takes the file's lock by itself: `Lock` is for a sequence that nobody may interrupt.
/// Appended records are gathered and reach the disk in large writes, at the latest when the handle that
/// appended them is closed. No descriptor is held while the file is unlocked. Nothing here throws.
//
///     SessionFile log(logs);
///     if (log.OpenById(id) != LogOpenResult::Opened) return;
///     for (bool more = log.FirstRecord(); more; more = log.NextRecord()) Show(log.GetRecordType(), log.ReadRecord());
class SessionFile {
public:
    explicit SessionFile(SessionLogFolder& folder);
    ~SessionFile();
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    /// A new root file under the next free id; it is left unlocked.
    bool Create();
    /// Makes `child` a new file below this one, which this handle must have created, and links it here.
    bool AddChildFile(SessionFile& child);

    /// An opened file stays locked until `Unlock` or `Close`. A reader stands at the first record.
    LogOpenResult OpenById(LogId id, LogAccess access = LogAccess::Read, Duration wait = kWaitForever);
    LogOpenResult Open(const Path& path, LogAccess access = LogAccess::Read, Duration wait = kWaitForever);

    /// Gives up every lock level. False when appended records could not be written.
    bool Close();
    /// For the creator of a log that another thread is about to append to. A short one then reaches the disk in a
    /// single write: when its next user is done with it, at the latest with `FlushOpenLogs`. While too many wait so,
    /// it waits at most `patience` for room before it is written at once.
    bool HandOver(Duration patience = {});
    /// Counts the deletion in the parent, and deletes a parent that only waited for this child.
    LogDeleteResult CloseAndDelete();

    bool Lock(Duration wait = kWaitForever);
    void Unlock();  ///< nothing when this handle holds no lock

    bool IsOpen() const { return m_body != nullptr; }
    /// Whether the handle that created the file is still open.
    bool IsBeingWritten();
    LogId GetId() const { return m_id; }
    SessionFileHeader GetHeader();
    uint64_t GetSize();  ///< where the next record goes
    uint64_t GetDataSize();

    /// Writing. The result is the new record's offset; a record is added whole or not at all.
    std::optional<uint64_t> AddRecord(LogRecordType type, ByteView data);
    template <PlainRecord T>
    std::optional<uint64_t> AddValue(LogRecordType type, const T& value) {
        return AddRecord(type, BytesOf(value));
    }
    /// Overwrites bytes within the current record's data.
    bool UpdateRecordData(uint32_t offset, ByteView data);
    bool SetIndexEntry(size_t slot, uint64_t value);
    std::optional<uint64_t> GetIndexEntry(size_t slot);
    bool Flush();

    /// Moving. True when the handle now stands at a whole record; false at the end and at a torn record.
    bool FirstRecord();
    bool NextRecord();
    bool SeekRecord(uint64_t offset);
    /// To the first record of the file that has one of the types.
    bool FindRecord(std::initializer_list<LogRecordType> types);
    /// After a move that failed: true at the regular end, false where the file is damaged.
    bool AtEnd();

    /// The current record.
    LogRecordType GetRecordType() const { return m_record.type; }
    uint32_t GetRecordLength() const { return m_record.length; }
    uint64_t GetRecordOffset() const { return m_offset; }
    LogId GetChildId();  ///< -1 unless it is a child link

    /// Its data, deciphered. The counts are cut to the record's end, and are 0 on failure.
    size_t ReadRecordData(uint32_t offset, MutableBytes buffer);
    size_t Read(MutableBytes buffer);  ///< goes on where the last `Read` ended
    std::optional<ByteBuffer> ReadRecord();
    /// Nothing unless the data has exactly the size of T.
    template <PlainRecord T>
    std::optional<T> ReadValue() {
        T value{};
        if (m_record.length != sizeof value) return std::nullopt;
        if (ReadRecordData(0, {reinterpret_cast<uint8_t*>(&value), sizeof value}) != sizeof value) return std::nullopt;
        return value;
    }

    /// For recovery: cuts a torn last record off a plain, unsigned file. True when something was cut.
    bool CutTornRecord();

    /// Signs, enciphers or marks a finished file, as the LogFlag bits ask; a failure leaves it as it was.
    /// Refused while `IsBeingWritten`.
    bool Crypt(uint32_t flags);
    DigestResult TestDigest();
    static DigestResult TestById(SessionLogFolder& folder, LogId id);

private:
    enum class Role { Reader, Appender, Creator };
    class Hold;

    bool CreateChild(LogId parentId, uint64_t parentSize);
    LogOpenResult Attach(std::shared_ptr<LogBody> body, LogAccess access, Duration wait);
    LogDeleteResult Delete(LogId& parentId);
    void AddDeletedChild();
    void Release();
    bool ApplyCrypt(uint32_t flags);
    uint64_t DataOffset() const { return m_offset + sizeof(LogRecordHeader); }
    bool ReadEnciphered(uint32_t offset, MutableBytes out);

    SessionLogFolder& m_folder;
    std::shared_ptr<LogBody> m_body;
    LogId m_id = kNoLog;
    Role m_role = Role::Reader;
    int m_lockDepth = 0;

    bool m_atRecord = false;
    uint64_t m_offset = 0;
    LogRecordHeader m_record;
    uint32_t m_readCursor = 0;
};

}  // namespace ql
