#include "views/log/LogReader.h"

#include "core/strings/Views.h"
#include "platform/ByteReader.h"
#include "store/log/SessionLogFolder.h"
#include "store/tree/LogFiles.h"
#include "views/NodeLabels.h"

namespace ql {
namespace {

constexpr Duration kLockPatience = 100ms;
constexpr size_t kStepPieces = 512;
constexpr TreeCode kHttpCode{2 * static_cast<int32_t>(SessionType::Http)};
constexpr TreeCode kOlderSessionLog{1};

bool IsSessionData(LogRecordType type) {
    const auto sender = static_cast<uint16_t>(type);
    return IsContent(type) && (IsFromClient(type) || sender == static_cast<uint16_t>(LogRecordType::ServerData));
}

}  // namespace

LogReader::LogReader(SessionLogFolder& logs, const NodeLabels& labels, LogRequest request, Delivery deliver,
                     std::stop_token stop)
    : m_logs(logs),
      m_labels(labels),
      m_request(std::move(request)),
      m_deliver(std::move(deliver)),
      m_stop(std::move(stop)),
      m_formatter(m_request.display) {}

LogOutcome LogReader::Read() {
    m_outcome.end = m_request.from;
    m_outcome.result = ReadAnyLayout();
    if (m_stop.stop_requested()) m_outcome.result = Result::Stopped;
    if (m_outcome.result == Result::TooLarge || m_outcome.result == Result::Stopped) return m_outcome;

    m_formatter.EndData();
    if (m_outcome.result == Result::Damaged) m_formatter.AppendText(Str::LogCorrupted.text, LineStyle::Plain);
    if (m_outcome.result == Result::Missing) m_formatter.AppendText(Str::LinkedLogNotFound.text, LineStyle::Plain);
    LogLines lines = m_formatter.Take();
    lines.tail = AppendSessionDump();
    m_deliver(std::move(lines), 100);
    return m_outcome;
}

LogOutcome::Result LogReader::ReadAnyLayout() {
    if (m_request.log < 0) {
        if (m_request.dump.empty()) m_formatter.AppendText(Str::NoDetailedLog.text, LineStyle::Plain);
        return Result::Read;
    }
    const auto log = GetSessionLogPath(m_logs, m_request.log, m_request.code);
    if (!log) return Result::Missing;
    return log->olderLayout ? ReadLogFile(log->path) : ReadSessionFile();
}

bool LogReader::Measure(uint64_t size) {
    m_outcome.size = size;
    return !m_request.refuseLarge || Limit() < kLargeLogSize;
}

void LogReader::Deliver(uint64_t position) {
    m_deliver(m_formatter.Take(), static_cast<int>(std::min(position, Limit()) * 100 / Limit()));
}

LogChunk LogReader::AppendSessionDump() const {
    LogFormatter formatter(m_request.display);
    for (ByteReader in(m_request.dump); !in.AtEnd();) {
        const LogRecordType type{in.U32LE()};
        const ByteView data = in.Bytes(in.U32LE());
        if (in.Overrun()) break;
        if (!IsSessionData(type)) continue;
        formatter.BeginData(IsFromClient(type));
        formatter.AddData(AsText(data));
        formatter.EndRecord();
    }
    formatter.EndData();
    return formatter.Take().body;
}

void LogReader::AddLink(LogId log, bool toSession, bool olderLayout) {
    const TreeCode code = toSession ? kOlderSessionLog : TreeCode{2 * m_request.code.Protocol()};
    const auto target = GetSessionLogPath(m_logs, log, code);
    const bool exists = target && target->olderLayout == olderLayout;
    m_formatter.AddLink(exists ? std::optional(LogLink{log, toSession}) : std::nullopt);
    if (toSession || olderLayout) m_formatter.AppendText("\r\n", LineStyle::Plain);
}

bool LogReader::ShowsChildLinks() const {
    return m_request.code != kHttpCode;
}

LogOutcome::Result LogReader::ReadSessionFile() {
    SessionFile file(m_logs);
    if (Open(file) != LogOpenResult::Opened) return Result::Damaged;
    const SessionFileHeader header = file.GetHeader();
    m_outcome.flags = header.flags;
    const bool wanted = Measure(file.GetSize());
    file.Close();
    if (!wanted) return Result::TooLarge;

    if (m_request.from == 0 && header.parentId != kNoLog) AddLink(header.parentId, true, false);
    m_position = m_outcome.end = std::max<uint64_t>(m_request.from, sizeof header);
    while (m_position < Limit()) {
        std::vector<Piece> pieces;
        const bool sound = Open(file) == LogOpenResult::Opened && ReadPieces(file, pieces);
        file.Close();
        for (const Piece& piece : pieces) Show(piece);
        if (!sound) return Result::Damaged;
        if (m_position < Limit()) Deliver(m_position);
    }
    return Result::Read;
}

LogOpenResult LogReader::Open(SessionFile& file) const {
    LogOpenResult result = LogOpenResult::Busy;
    while (result == LogOpenResult::Busy && !m_stop.stop_requested()) {
        result = file.OpenById(m_request.log, LogAccess::Read, kLockPatience);
    }
    return result;
}

bool LogReader::ReadPieces(SessionFile& file, std::vector<Piece>& pieces) {
    const uint64_t stepEnd = std::min(m_position + kStepBytes, Limit());
    while (m_position < stepEnd && pieces.size() < kStepPieces) {
        if (!file.SeekRecord(m_outcome.end)) return false;
        const LogRecordType type = file.GetRecordType();
        const uint64_t dataStart = m_outcome.end + sizeof(LogRecordHeader);
        const uint64_t dataEnd = dataStart + file.GetRecordLength();

        // Of other records only the start can matter, and they are passed in one step.
        const bool isData = IsSessionData(type);
        const uint64_t from = std::max(m_position, dataStart);
        const uint64_t to = std::clamp(isData ? stepEnd : from + sizeof(SessionAddressBlock), from, dataEnd);
        Piece piece{type, m_position == m_outcome.end, to == dataEnd, ByteBuffer(to - from)};
        if (file.ReadRecordData(static_cast<uint32_t>(from - dataStart), piece.bytes) != to - from) return false;
        pieces.push_back(std::move(piece));

        m_position = isData ? to : dataEnd;
        if (m_position == dataEnd) m_outcome.end = dataEnd;
    }
    return true;
}

void LogReader::Show(const Piece& piece) {
    using enum LogRecordType;
    if (IsSessionData(piece.type)) {
        const bool hidden = GroupOf(piece.type) == LogRecordGroup::Message && m_outcome.flags & LogFlag::kHiddenContent;
        if (piece.isFirst) m_formatter.BeginData(IsFromClient(piece.type), hidden);
        m_formatter.AddData(AsText(piece.bytes));
        if (piece.isLast) m_formatter.EndRecord();
    } else if (piece.type == ChildLink) {
        if (ShowsChildLinks()) AddLink(LeadingRecord<LogId>(piece.bytes).value_or(kNoLog), false, false);
    } else if (piece.type == AlertUrlByStation || piece.type == AlertUrlByHostName) {
        const auto url = LeadingRecord<UrlRecord>(piece.bytes);
        if (url) m_formatter.AddUrl(m_labels.FormatUrlRecord(*url, piece.type == AlertUrlByHostName));
    } else if (piece.type == TcpAddresses || piece.type == UdpAddresses) {
        ShowAddresses(piece);
    }
}

void LogReader::ShowAddresses(const Piece& piece) {
    const bool isTcp = piece.type == LogRecordType::TcpAddresses;
    if (const auto block = LeadingRecord<SessionAddressBlock>(piece.bytes)) {
        m_formatter.AppendAddressBlock(*block, isTcp ? "TCP" : "UDP");
    } else {
        TraceWrite(isTcp ? "Error reading TCP header in file ID = %X" : "Error reading UDP header in file ID = %X",
                   m_request.log);
    }
}

}  // namespace ql
