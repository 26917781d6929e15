// Writes a session's fragments into its log file and reads them back.
#pragma once

#include "capture/session/FragmentList.h"
#include "store/log/SessionFile.h"

#include <functional>
#include <memory>
#include <vector>

namespace ql {

LogRecordType GetRecordType(const CFragment& fragment);

/// A log that is not kept is deleted with this object.
class SessionLog {
public:
    explicit SessionLog(SessionLogFolder& folder) : m_folder(folder) {}
    ~SessionLog();

    bool Exists() const { return m_file && m_file->IsOpen(); }
    LogId GetId() const { return m_id; }
    uint64_t GetSize() { return Exists() ? m_file->GetSize() : 0; }

    bool Create();
    /// Links the new file at the present end of the parent's.
    bool CreateBelow(SessionLog& parent);
    /// Says who talked to whom. An empty user name is left out.
    bool WriteHeaderRecord(LogRecordType type, const SessionAddressBlock& addresses, std::string_view userName);

    /// Appends the completed fragments that it has not had yet. False when one was lost; none is tried twice.
    bool Write(const FragmentList& fragments);
    FragmentNumber WrittenEnd() const { return m_writtenEnd; }
    /// Whether the test holds for a written fragment of the range; they are read one at a time.
    bool AnyFragment(FragmentRange range, const FragmentTest& test);

    /// Puts what waits in memory on the disk. True when there is no log.
    bool Flush();
    /// Closes the file, which is then whole on disk.
    bool Keep();
    void Discard();

private:
    /// A place to start reading from.
    struct Bookmark {
        FragmentNumber number;
        uint64_t offset;
    };

    bool WriteFragment(const CFragment& fragment);
    /// A new handle, kept when `made` holds.
    bool MakeFile(const std::function<bool(SessionFile&)>& made);

    SessionLogFolder& m_folder;
    std::unique_ptr<SessionFile> m_file;  ///< most sessions never make a log
    LogId m_id = kNoLog;
    FragmentNumber m_writtenEnd = 0;
    std::vector<Bookmark> m_bookmarks;
};

}  // namespace ql
