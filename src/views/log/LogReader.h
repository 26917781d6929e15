// Reads a session's log into lines, in steps, on any thread. The log is locked only while a step's bytes are read.
#pragma once

#include <functional>
#include <stop_token>

#include "store/log/SessionFile.h"
#include "store/tree/TreeNode.h"
#include "views/log/LogFormatter.h"

namespace ql {

class NodeLabels;

inline constexpr uint64_t kLargeLogSize = 65536;
inline constexpr uint64_t kWholeLog = UINT64_MAX;

struct LogRequest {
    LogId log = kNoLog;
    TreeCode code{};
    LogDisplay display = LogDisplay::Ascii;
    uint64_t from = 0;           ///< the `end` of the reading that this one goes on with
    uint64_t limit = kWholeLog;  ///< a file offset
    bool refuseLarge = false;
    ByteBuffer dump{};  ///< the records of an open session that follow `limit` and are not in the file yet
};

struct LogOutcome {
    enum class Result { Read, TooLarge, Missing, Damaged, Stopped };

    Result result = Result::Read;
    uint64_t size = 0;
    uint64_t end = 0;    ///< just after the last record that was shown whole
    uint32_t flags = 0;  ///< LogFlag bits
};

class LogReader {
public:
    /// Called at least once for a log that is read, and with no lock held.
    using Delivery = std::function<void(LogLines lines, int percent)>;

    LogReader(SessionLogFolder& logs, const NodeLabels& labels, LogRequest request, Delivery deliver,
              std::stop_token stop = {});

    /// What cannot be read is said in the lines.
    LogOutcome Read();

private:
    using Result = LogOutcome::Result;

    /// What one step reads at most. A multiple of the cipher's block, for the logs of the older layout.
    static constexpr uint64_t kStepBytes = 256 << 10;

    /// The bytes of a record, or of a part of it.
    struct Piece {
        LogRecordType type{};
        bool isFirst = true;
        bool isLast = true;
        ByteBuffer bytes;
    };

    Result ReadAnyLayout();
    /// False when the log is too large to be read unasked.
    bool Measure(uint64_t size);
    uint64_t Limit() const { return std::min(m_request.limit, m_outcome.size); }
    void Deliver(uint64_t position);
    LogChunk AppendSessionDump() const;
    void AddLink(LogId log, bool toSession, bool olderLayout);
    bool ShowsChildLinks() const;

    Result ReadSessionFile();
    LogOpenResult Open(SessionFile& file) const;
    bool ReadPieces(SessionFile& file, std::vector<Piece>& pieces);
    void Show(const Piece& piece);
    void ShowAddresses(const Piece& piece);

    Result ReadLogFile(const Path& path);
    bool ShowOlderData(const File& file, uint64_t from, uint64_t to, bool enciphered);
    void ShowOlderRecord(uint16_t type, ByteView data);

    SessionLogFolder& m_logs;
    const NodeLabels& m_labels;
    const LogRequest m_request;
    const Delivery m_deliver;
    const std::stop_token m_stop;
    LogFormatter m_formatter;
    LogOutcome m_outcome;
    uint64_t m_position = 0;  ///< in the file; beyond `end` while a long record is being read
};

/// The record that the bytes begin with.
template <PlainRecord T>
std::optional<T> LeadingRecord(ByteView bytes) {
    if (bytes.size() < sizeof(T)) return std::nullopt;
    std::array<uint8_t, sizeof(T)> copy{};
    std::copy_n(bytes.begin(), copy.size(), copy.begin());
    return std::bit_cast<T>(copy);
}

}  // namespace ql
