#include "capture/session/SessionLog.h"

#include <algorithm>
#include <array>

#include "core/Trace.h"

namespace ql {
namespace {

constexpr size_t kMaxUserName = 63;
constexpr uint64_t kBookmarkDistance = 1 << 20;
/// A terminal session has a fragment for each key, and may read back for each.
constexpr FragmentNumber kFragmentsPerBookmark = 1024;
constexpr size_t kReadBackMemory = 256 << 10;
/// While the executer is behind, a log waits this long for room to be handed over whole, which spares it a second
/// opening; a live capture cannot wait much longer.
constexpr Duration kHandOverPatience = 1ms;

struct RecordTypes {
    FragmentKind kind;
    LogRecordType client;
    LogRecordType server;
};

/// In the order of FragmentKind.
constexpr std::array<RecordTypes, 3> kRecordTypes{{
    {FragmentKind::Data, LogRecordType::ClientData, LogRecordType::ServerData},
    {FragmentKind::Message, LogRecordType::ClientMessage, LogRecordType::ServerMessage},
    {FragmentKind::Other, LogRecordType::ClientOtherData, LogRecordType::ServerOtherData},
}};

/// Adds the file's current record to the list when it holds a fragment.
bool LoadFragment(SessionFile& file, FragmentList& fragments) {
    const LogRecordType type = file.GetRecordType();
    const auto types = std::ranges::find_if(
        kRecordTypes, [type](const RecordTypes& entry) { return type == entry.client || type == entry.server; });
    if (types == kRecordTypes.end()) return false;
    const std::optional<ByteBuffer> data = file.ReadRecord();
    if (!data) TraceWrite("Error uploading fragment, error reading data.\r\n");
    if (!data || data->empty()) return false;
    fragments.Append(type == types->client ? Direction::Client : Direction::Server, types->kind, AsText(*data));
    fragments.Complete();
    return true;
}

}  // namespace

LogRecordType GetRecordType(const CFragment& fragment) {
    const RecordTypes& types = kRecordTypes[static_cast<size_t>(fragment.kind)];
    return fragment.IsFromClient() ? types.client : types.server;
}

SessionLog::~SessionLog() {
    Discard();
}

bool SessionLog::Create() {
    return MakeFile([](SessionFile& file) { return file.Create(); });
}

bool SessionLog::CreateBelow(SessionLog& parent) {
    return parent.Exists() && MakeFile([&parent](SessionFile& file) { return parent.m_file->AddChildFile(file); });
}

bool SessionLog::MakeFile(const std::function<bool(SessionFile&)>& made) {
    auto file = std::make_unique<SessionFile>(m_folder);
    if (!made(*file)) return false;
    m_file = std::move(file);
    m_id = m_file->GetId();
    return true;
}

bool SessionLog::WriteHeaderRecord(LogRecordType type, const SessionAddressBlock& addresses,
                                   std::string_view userName) {
    if (!Exists() || !m_file->AddRecord(type, BytesOf(addresses))) return false;
    return userName.empty() || m_file->AddRecord(LogRecordType::UserName, AsBytes(userName.substr(0, kMaxUserName)));
}

bool SessionLog::Write(const FragmentList& fragments) {
    bool whole = true;
    for (; m_writtenEnd < fragments.CompletedEnd(); ++m_writtenEnd) whole &= WriteFragment(fragments.At(m_writtenEnd));
    return whole;
}

bool SessionLog::WriteFragment(const CFragment& fragment) {
    if (!Exists()) return false;
    const std::optional<uint64_t> offset = m_file->AddRecord(GetRecordType(fragment), AsBytes(fragment.text));
    if (!offset) return false;
    if (m_bookmarks.empty() || *offset - m_bookmarks.back().offset >= kBookmarkDistance ||
        fragment.number - m_bookmarks.back().number >= kFragmentsPerBookmark) {
        m_bookmarks.push_back({fragment.number, *offset});
    }
    return true;
}

bool SessionLog::AnyFragment(FragmentRange range, const FragmentTest& test) {
    if (!Exists() || m_bookmarks.empty()) return false;
    // Reading starts before the range, so that its first fragment has something to look back on.
    auto start = std::ranges::lower_bound(m_bookmarks, range.first, {}, &Bookmark::number);
    if (start != m_bookmarks.begin()) --start;

    FragmentList window(start->number);
    // The test may read the file too, so the place in it is kept here.
    for (uint64_t offset = start->offset; window.End() < range.end && m_file->SeekRecord(offset);) {
        offset += sizeof(LogRecordHeader) + m_file->GetRecordLength();
        if (!LoadFragment(*m_file, window)) continue;
        if (window.End() > range.first && test(window.At(window.End() - 1))) return true;
        if (window.MemoryUse() > kReadBackMemory) window.DropBefore(window.End());
    }
    return false;
}

bool SessionLog::Flush() {
    return !Exists() || m_file->Flush();
}

bool SessionLog::Keep() {
    return Exists() && m_file->HandOver(kHandOverPatience);
}

void SessionLog::Discard() {
    if (Exists()) m_file->CloseAndDelete();
}

}  // namespace ql
