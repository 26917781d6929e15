/*
 * Sorts an SMTP client's bytes into command lines, DATA lines and BDAT chunks, and counts those
 * that belong to a message. Read loops over the bytes, which may stop anywhere, so the fields
 * carry a half-read line or chunk over to the next call. ReadLine hands finished command lines to
 * OnCommand, which sets the mode for what follows.
 */
#include "driver/inspect/MessageTracker.h"

#include <algorithm>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr size_t kLineStartSize = 40;
constexpr std::string_view kEndOfData = ".\r\n";

}  // namespace

uint64_t MessageTracker::Read(std::string_view data) {
    uint64_t largest = 0;
    while (!data.empty()) {
        if (m_chunkLeft > 0) {
            ReadChunk(data);
        } else {
            ReadLine(data);
        }
        // A line that may yet turn out to end the message is not part of it.
        const bool mayBeEnd = m_inData && kEndOfData.starts_with(m_lineStart);
        // After a line of 4 bytes and a lone dot, m_size is 5, but the dot may begin the end line,
        // so 4 is reported.
        largest = std::max(largest, m_size - (mayBeEnd ? m_lineStart.size() : 0));
    }
    return largest;
}

void MessageTracker::SkipGap(uint32_t length) {
    if (m_inData || m_chunkLeft > 0) m_size += length;
    m_chunkLeft -= std::min<uint64_t>(m_chunkLeft, length);
    m_lineStart.clear();
}

void MessageTracker::ReadChunk(std::string_view& data) {
    const size_t length = std::min<uint64_t>(m_chunkLeft, data.size());
    m_chunkLeft -= length;
    m_size += length;
    data.remove_prefix(length);
}

void MessageTracker::ReadLine(std::string_view& data) {
    const std::string_view piece = data.substr(0, std::min(data.find('\n'), data.size() - 1) + 1);
    data.remove_prefix(piece.size());
    m_lineStart.append(piece.substr(0, kLineStartSize - m_lineStart.size()));
    if (m_inData) m_size += piece.size();
    if (!piece.ends_with('\n')) return;

    if (!m_inData) {
        OnCommand(Trim(m_lineStart));
    } else if (m_lineStart == kEndOfData) {
        m_inData = false;
        m_size -= kEndOfData.size();
    }
    m_lineStart.clear();
}

void MessageTracker::OnCommand(std::string_view line) {
    const auto [verb, arguments] = SplitOnce(line, ' ');
    if (EqualsNoCase(verb, "BDAT")) {
        // m_size is kept, so the chunks of one message add up: after MAIL, BDAT 1000 and BDAT 500
        // give 1500. A length that cannot be read counts as 0.
        m_chunkLeft = ParseNumber<uint64_t>(SplitOnce(arguments, ' ').first).value_or(0);
        return;
    }
    m_inData = EqualsNoCase(verb, "DATA");
    if (m_inData || EqualsNoCase(verb, "MAIL")) m_size = 0;
}

}  // namespace ql
