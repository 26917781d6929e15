// Reading a log of the older per-protocol layout. Nothing writes these any more, so they are neither locked nor
// appended to.
#include <cstring>

#include "core/strings/Views.h"
#include "store/log/SessionLogFolder.h"
#include "views/NodeLabels.h"
#include "views/log/LogReader.h"

namespace ql {
namespace {

constexpr uint64_t kSessionLogHeaderSize = 29;

enum RecordType : uint16_t { kClientData, kServerData, kLink = 3, kAddresses, kUrl, kCipher = 16, kLastType = 20 };

#pragma pack(push, 1)
struct RecordHeader {
    uint16_t type;
    uint16_t unused;
    uint32_t length;
};
static_assert(sizeof(RecordHeader) == 8);

struct CipherRecord {
    uint32_t unused;
    uint32_t isEnciphered;
};
static_assert(sizeof(CipherRecord) == 8);

struct AddressRecord {
    Ipv4Address clientIp, serverIp;
    MacAddress clientMac, serverMac;
    uint16_t clientPort, serverPort;
};
static_assert(sizeof(AddressRecord) == 24);
#pragma pack(pop)

/// Fewer bytes when the file cannot be read.
ByteBuffer ReadRange(const File& file, uint64_t from, uint64_t to) {
    ByteBuffer bytes(to - from);
    bytes.resize(file.ReadAt(from, bytes).value_or(0));
    return bytes;
}

}  // namespace

LogOutcome::Result LogReader::ReadLogFile(const Path& path) {
    const File file = File::Open(path, File::Mode::Read);
    if (!file) {
        const std::string reason = std::strerror(errno);
        m_formatter.AppendText(Text(Str::ErrorOpeningLog) + reason, LineStyle::Plain);
        return Result::Read;
    }
    if (!Measure(file.Size())) return Result::TooLarge;

    bool enciphered = false;
    bool amongCipherRecords = true;
    m_outcome.end = std::max(m_request.from, path.extension() == ".dir" ? kSessionLogHeaderSize : 0);
    while (m_outcome.end < Limit() && !m_stop.stop_requested()) {
        const uint64_t from = m_outcome.end + sizeof(RecordHeader);
        const auto header = LeadingRecord<RecordHeader>(ReadRange(file, m_outcome.end, from));
        if (!header) return Result::Damaged;
        if (header->type > kLastType) break;
        const uint64_t to = from + header->length;

        amongCipherRecords &= header->type == kCipher;
        if (header->type == kClientData || header->type == kServerData) {
            m_formatter.BeginData(header->type == kClientData);
            if (!ShowOlderData(file, from, std::min(to, m_request.limit), enciphered)) return Result::Damaged;
        } else {
            ByteBuffer data = ReadRange(file, from, std::min(to, from + sizeof(AddressRecord)));
            if (amongCipherRecords)
                enciphered = LeadingRecord<CipherRecord>(data).value_or(CipherRecord{}).isEnciphered;
            if (enciphered) m_logs.GetCipher().DecryptBuffer(data);
            ShowOlderRecord(header->type, data);
        }
        if (to > m_outcome.size) return Result::Damaged;
        m_outcome.end = to;
    }
    if (enciphered) m_outcome.flags = LogFlag::kEnciphered;
    return Result::Read;
}

bool LogReader::ShowOlderData(const File& file, uint64_t from, uint64_t to, bool enciphered) {
    for (; from < to && !m_stop.stop_requested(); from += kStepBytes) {
        ByteBuffer bytes = ReadRange(file, from, std::min(to, from + kStepBytes));
        if (bytes.empty()) return false;
        if (enciphered) m_logs.GetCipher().DecryptBuffer(bytes);
        m_formatter.AddData(AsText(bytes));
        if (from - m_position >= kStepBytes) Deliver(m_position = from);
    }
    m_formatter.EndData();
    return true;
}

void LogReader::ShowOlderRecord(uint16_t type, ByteView data) {
    if (type == kLink && ShowsChildLinks()) {
        AddLink(LeadingRecord<LogId>(data).value_or(kNoLog), !m_request.code.IsActivityLog(), true);
    } else if (const auto url = LeadingRecord<UrlRecord>(data); url && type == kUrl) {
        m_formatter.AppendText(m_labels.FormatUrlRecord(*url, false) + "\r\n\r\n", LineStyle::Plain);
    } else if (const auto ends = LeadingRecord<AddressRecord>(data); ends && type == kAddresses) {
        m_formatter.AppendAddressBlock({ends->clientMac,
                                        ends->serverMac,
                                        ends->clientIp,
                                        ends->serverIp,
                                        ends->clientPort,
                                        ends->serverPort,
                                        {},
                                        {}},
                                       "");
    }
}

}  // namespace ql
