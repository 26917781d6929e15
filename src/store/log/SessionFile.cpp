#include "store/log/SessionFile.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/Trace.h"
#include "store/log/LogBody.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr uint64_t kMaxStored = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kSealed = LogFlag::kSigned | LogFlag::kEnciphered;

bool HasChildren(const SessionFileHeader& header) {
    return header.childrenCreated > header.childrenDeleted;
}

bool HasSlot(const SessionFileHeader& header, size_t slot) {
    return slot < header.indexSlots && slot < SessionFileHeader::kIndexSlots;
}

}  // namespace

SessionFile::SessionFile(SessionLogFolder& folder) : m_folder(folder) {}

SessionFile::~SessionFile() {
    Close();
}

bool SessionFile::Create() {
    return CreateChild(kNoLog, 0);
}

bool SessionFile::CreateChild(LogId parentId, uint64_t parentSize) {
    Close();
    m_body = m_folder.NewBody();
    m_role = Role::Creator;
    const Hold hold(*this);
    if (!hold) return false;
    SessionFileHeader& header = m_body->ChangeHeader();
    header.parentId = parentId;
    header.parentSize = Saturate32(parentSize);
    m_id = header.fileId;
    return true;
}

bool SessionFile::AddChildFile(SessionFile& child) {
    if (m_role != Role::Creator || !child.CreateChild(m_id, GetSize())) return false;
    if (const Hold hold(*this); hold && AddValue(LogRecordType::ChildLink, child.m_id)) {
        ++m_body->ChangeHeader().childrenCreated;
        return true;
    }
    LogId uncounted = kNoLog;
    child.Delete(uncounted);
    return false;
}

LogOpenResult SessionFile::OpenById(LogId id, LogAccess access, Duration wait) {
    Close();
    if (id < 0) return LogOpenResult::Failed;
    const LogOpenResult result = Attach(m_folder.ShareBody(id), access, wait);
    if (result == LogOpenResult::Opened) m_id = id;
    return result;
}

LogOpenResult SessionFile::Open(const Path& path, LogAccess access, Duration wait) {
    if (const LogId id = SessionLogFolder::IdOfFile(path); id >= 0 && path == m_folder.GetPath(id)) {
        return OpenById(id, access, wait);
    }
    Close();
    const LogOpenResult result = Attach(std::make_shared<LogBody>(m_folder, path, kNoLog), access, wait);
    if (result == LogOpenResult::Opened) m_id = m_body->Header().fileId;
    return result;
}

LogOpenResult SessionFile::Attach(std::shared_ptr<LogBody> body, LogAccess access, Duration wait) {
    if (const LogOpenResult result = body->Lock(wait); result != LogOpenResult::Opened) return result;
    m_body = std::move(body);
    m_lockDepth = 1;
    if (access == LogAccess::Read) {
        FirstRecord();
    } else if (m_body->Header().flags & kSealed) {
        TraceWrite("Error: trying to open a session file in Append mode, that file was already ecnrypted.\n");
        Close();
        return LogOpenResult::Failed;
    } else {
        m_role = Role::Appender;
        m_offset = m_body->Size();
    }
    return LogOpenResult::Opened;
}

bool SessionFile::Close() {
    if (!m_body) return true;
    bool written = true;
    if (m_role == Role::Creator) {
        written = Lock() && m_body->FinishWriting();
    } else if (m_role == Role::Appender && (m_lockDepth > 0 || Lock())) {
        written = m_body->Flush();
    }
    Release();
    return written;
}

bool SessionFile::HandOver(Duration patience) {
    if (m_role != Role::Creator) return Close();
    m_folder.WaitForHandOverRoom(GetSize(), patience);
    if (!Lock() || !m_body->FinishInMemory()) return Close();
    m_lockDepth = 0;
    m_folder.KeepUntilFlushed(m_body);
    Release();
    return true;
}

void SessionFile::Release() {
    while (m_lockDepth > 0) Unlock();
    m_body.reset();
    m_id = kNoLog;
    m_role = Role::Reader;
    m_atRecord = false;
    m_offset = 0;
    m_record = {};
}

LogDeleteResult SessionFile::CloseAndDelete() {
    LogId parentId = kNoLog;
    const LogDeleteResult result = Delete(parentId);
    while (parentId >= 0 && OpenById(std::exchange(parentId, kNoLog)) == LogOpenResult::Opened) {
        AddDeletedChild();
        if (m_body->Header().flags & LogFlag::kDeletionPutOff) Delete(parentId);
        Close();
    }
    return result;
}

// Closes the handle; `parentId` is set only when the file is gone.
LogDeleteResult SessionFile::Delete(LogId& parentId) {
    LogDeleteResult result = LogDeleteResult::Failed;
    if (!Lock()) {
        Release();
    } else if (m_role != Role::Creator && m_body->IsBeingWritten()) {
        result = LogDeleteResult::InUse;
    } else if (HasChildren(m_body->Header())) {
        m_body->ChangeHeader().flags |= LogFlag::kDeletionPutOff;
        result = LogDeleteResult::PutOff;
    } else if (m_body->Remove()) {
        parentId = m_body->Header().parentId;
        Release();
        return LogDeleteResult::Deleted;
    }
    Close();
    return result;
}

void SessionFile::AddDeletedChild() {
    ++m_body->ChangeHeader().childrenDeleted;
}

bool SessionFile::Lock(Duration wait) {
    if (!m_body) return false;
    if (m_lockDepth == 0 && m_body->Lock(wait) != LogOpenResult::Opened) return false;
    ++m_lockDepth;
    return true;
}

void SessionFile::Unlock() {
    if (m_lockDepth > 0 && --m_lockDepth == 0) m_body->Unlock();
}

bool SessionFile::IsBeingWritten() {
    const Hold hold(*this);
    return hold && m_body->IsBeingWritten();
}

SessionFileHeader SessionFile::GetHeader() {
    const Hold hold(*this);
    return hold ? m_body->Header() : SessionFileHeader{};
}

uint64_t SessionFile::GetSize() {
    const Hold hold(*this);
    return hold ? m_body->Size() : 0;
}

uint64_t SessionFile::GetDataSize() {
    return std::max<uint64_t>(GetSize(), sizeof(SessionFileHeader)) - sizeof(SessionFileHeader);
}

std::optional<uint64_t> SessionFile::AddRecord(LogRecordType type, ByteView data) {
    if (m_role == Role::Reader || data.size() > kMaxStored) return std::nullopt;
    const Hold hold(*this);
    if (!hold || (m_body->Header().flags & kSealed)) return std::nullopt;
    const uint64_t offset = m_body->Size();
    if (!m_body->Append({type, static_cast<uint32_t>(data.size())}, data)) return std::nullopt;
    return offset;
}

bool SessionFile::UpdateRecordData(uint32_t offset, ByteView data) {
    if (!m_atRecord || offset + data.size() > m_record.length) return false;
    const Hold hold(*this);
    return hold && !(m_body->Header().flags & kSealed) && m_body->WriteAt(DataOffset() + offset, data);
}

bool SessionFile::SetIndexEntry(size_t slot, uint64_t value) {
    const Hold hold(*this);
    if (!hold || !HasSlot(m_body->Header(), slot) || value >= kUnsetIndexEntry) return false;
    m_body->ChangeHeader().index[slot] = static_cast<uint32_t>(value);
    return true;
}

std::optional<uint64_t> SessionFile::GetIndexEntry(size_t slot) {
    const Hold hold(*this);
    if (!hold || !HasSlot(m_body->Header(), slot)) return std::nullopt;
    const uint64_t value = m_body->Header().index[slot];
    return value == kUnsetIndexEntry ? std::nullopt : std::optional(value);
}

bool SessionFile::Flush() {
    const Hold hold(*this);
    return hold && m_body->Flush();
}

bool SessionFile::FirstRecord() {
    return SeekRecord(sizeof(SessionFileHeader));
}

bool SessionFile::NextRecord() {
    return m_atRecord && SeekRecord(DataOffset() + m_record.length);
}

bool SessionFile::SeekRecord(uint64_t offset) {
    m_atRecord = false;
    m_offset = offset;
    m_record = {};
    m_readCursor = 0;

    const Hold hold(*this);
    LogRecordHeader record;
    if (!hold || offset < sizeof(SessionFileHeader) || offset > m_body->Size() - sizeof record) return false;
    if (!m_body->ReadAt(offset, {reinterpret_cast<uint8_t*>(&record), sizeof record})) {
        TraceWrite("Error: Cannot read from session file.\r\n");
        return false;
    }
    if (record.length > m_body->Size() - DataOffset()) return false;
    m_record = record;
    m_atRecord = true;
    return true;
}

bool SessionFile::FindRecord(std::initializer_list<LogRecordType> types) {
    const Hold hold(*this);
    bool more = FirstRecord();
    while (more && std::ranges::find(types, GetRecordType()) == types.end()) more = NextRecord();
    return more;
}

bool SessionFile::AtEnd() {
    return m_offset == GetSize();
}

LogId SessionFile::GetChildId() {
    return GetRecordType() == LogRecordType::ChildLink ? ReadValue<LogId>().value_or(kNoLog) : kNoLog;
}

size_t SessionFile::ReadRecordData(uint32_t offset, MutableBytes buffer) {
    if (offset >= m_record.length) return 0;
    buffer = buffer.first(std::min<size_t>(buffer.size(), m_record.length - offset));
    const Hold hold(*this);
    if (!hold) return 0;
    const bool read = m_body->Header().flags & LogFlag::kEnciphered ? ReadEnciphered(offset, buffer)
                                                                    : m_body->ReadAt(DataOffset() + offset, buffer);
    return read ? buffer.size() : 0;
}

// Blocks are counted from the start of the data; a tail shorter than a block is plain.
bool SessionFile::ReadEnciphered(uint32_t offset, MutableBytes out) {
    constexpr uint64_t kBlock = CBlowfish::kBlockSize;
    const uint64_t begin = offset / kBlock * kBlock;
    const uint64_t end = std::min<uint64_t>((offset + out.size() + kBlock - 1) / kBlock * kBlock, m_record.length);
    ByteBuffer blocks(end - begin);
    if (!m_body->ReadAt(DataOffset() + begin, blocks)) return false;
    m_folder.GetCipher().DecryptBuffer(blocks);
    std::copy_n(blocks.data() + (offset - begin), out.size(), out.data());
    return true;
}

size_t SessionFile::Read(MutableBytes buffer) {
    const size_t count = ReadRecordData(m_readCursor, buffer);
    m_readCursor += static_cast<uint32_t>(count);
    return count;
}

std::optional<ByteBuffer> SessionFile::ReadRecord() {
    ByteBuffer data(m_record.length);
    if (!m_atRecord || ReadRecordData(0, data) != data.size()) return std::nullopt;
    return data;
}

bool SessionFile::CutTornRecord() {
    const Hold hold(*this);
    if (!hold || m_body->IsBeingWritten() || (m_body->Header().flags & kSealed)) return false;
    for (bool more = FirstRecord(); more;) more = NextRecord();
    if (AtEnd() || m_body->HadReadError() || !m_body->Truncate(m_offset)) return false;
    if (GetIndexEntry(kAlertIndexSlot) >= m_offset) m_body->ChangeHeader().index[kAlertIndexSlot] = kUnsetIndexEntry;
    return true;
}

}  // namespace ql
