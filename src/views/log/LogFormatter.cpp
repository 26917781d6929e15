#include "views/log/LogFormatter.h"

#include <algorithm>
#include <utility>

#include "core/Ascii.h"
#include "core/strings/Views.h"
#include "core/text/CodePageText.h"
#include "store/log/LogFormat.h"

namespace ql {
namespace {

constexpr size_t kLongestPending = 64 * LogFormatter::kLongestLine;
constexpr size_t kLongestUtf8Character = 4;

bool IsLineEnd(char byte) {
    return byte == '\r' || byte == '\n';
}

/// The place at or just before `limit` that lies inside no UTF-8 character.
size_t CharacterStart(std::string_view text, size_t limit) {
    for (size_t back = 0; back < kLongestUtf8Character; ++back) {
        if ((static_cast<uint8_t>(text[limit - back]) & 0xC0) != 0x80) return limit - back;
    }
    return limit;
}

void AddLine(LogChunk& chunk, std::string_view line, LineStyle style, LineForm form) {
    while (line.size() > LogFormatter::kLongestLine) {
        const size_t cut = CharacterStart(line, LogFormatter::kLongestLine);
        chunk.Add(line.substr(0, cut), style, LineForm::TextGoesOn);
        line.remove_prefix(cut);
    }
    chunk.Add(line, style, form);
}

void AddLines(LogChunk& chunk, std::string_view text, LineStyle style, bool goesOn = false) {
    while (!text.empty()) {
        const std::string_view line(text.begin(), std::ranges::find_if(text, IsLineEnd));
        text.remove_prefix(line.size());
        AddLine(chunk, line, style, text.empty() && goesOn ? LineForm::TextGoesOn : LineForm::Text);
        if (!text.empty()) text.remove_prefix(text.starts_with("\r\n") ? 2 : 1);
    }
}

char Hide(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r') ? byte : '*';
}

char MakeVisible(char byte) {
    const bool isControl = static_cast<uint8_t>(byte) < ' ' || byte == '\x7F';
    return isControl && byte != '\t' && !IsLineEnd(byte) ? '.' : byte;
}

}  // namespace

void LogFormatter::BeginData(bool fromClient, bool hidden) {
    const LineStyle style = fromClient ? LineStyle::Client : LineStyle::Server;
    if (style == m_dataStyle && hidden == m_hidden && EndsInMidLine()) return;
    EndData();
    m_dataStyle = style;
    m_hidden = hidden;
    AddLines(m_body, (fromClient ? Str::ClientToServer : Str::ServerToClient).text,
             fromClient ? LineStyle::ClientHeading : LineStyle::ServerHeading);
}

void LogFormatter::AddData(std::string_view bytes) {
    m_pending += bytes;
    if (m_hidden) std::ranges::transform(m_pending, m_pending.begin(), Hide);
    Render(CompleteBytes(), true);
}

void LogFormatter::EndRecord() {
    if (!EndsInMidLine()) EndData();
}

bool LogFormatter::EndsInMidLine() const {
    return !IsHexDisplay(m_display) && !m_pending.empty() && m_pending.back() != '\n';
}

void LogFormatter::EndData() {
    Render(m_pending.size(), false);
}

size_t LogFormatter::CompleteBytes() const {
    if (IsHexDisplay(m_display)) return m_pending.size() / kHexLineBytes * kHexLineBytes;
    // A record of ordinary size is decoded as a whole, since its encoding is told from its bytes.
    if (m_pending.size() < kLongestPending) return 0;
    const size_t lineEnd = m_pending.rfind('\n');
    return lineEnd != std::string::npos ? lineEnd + 1 : CharacterStart(m_pending, m_pending.size() - 1);
}

void LogFormatter::Render(size_t count, bool goesOn) {
    const std::string_view bytes = std::string_view(m_pending).substr(0, count);
    if (IsHexDisplay(m_display)) {
        const LineForm form = m_display == LogDisplay::Hex ? LineForm::Hex : LineForm::Ebcdic;
        for (size_t at = 0; at < count; at += kHexLineBytes) {
            m_body.Add(bytes.substr(at, kHexLineBytes), m_dataStyle, form);
        }
    } else {
        AddLines(m_body, Decode(bytes), m_dataStyle, goesOn);
    }
    m_pending.erase(0, count);
}

std::string LogFormatter::Decode(std::string_view bytes) const {
    const TextMode mode = m_display == LogDisplay::Euc ? TextMode::Euc : TextMode::Escapes;
    std::string text = m_display == LogDisplay::Ascii ? ToDisplayUtf8(bytes, m_page)
                                                      : CodePageToUtf8(DecodeText(bytes, mode, m_page), m_page);
    std::ranges::transform(text, text.begin(), MakeVisible);
    return text;
}

void LogFormatter::AddLink(std::optional<LogLink> link) {
    EndData();
    if (!link) return AppendText(Str::LinkedLogNotFound.text, LineStyle::Link);
    const std::string_view line = (link->toSession ? Str::GoToSessionLog : Str::GoToMessageLog).text;
    m_body.AddLink(Trim(line), *link);
}

void LogFormatter::AppendText(std::string_view text, LineStyle style) {
    AddLines(m_body, text, style);
}

void LogFormatter::AppendAddressBlock(const SessionAddressBlock& block, std::string_view transport) {
    const auto client = BytesOf(block.clientIp), server = BytesOf(block.serverIp);
    const auto from = BytesOf(block.clientMac), to = BytesOf(block.serverMac);
    m_top.push_back({Text(Str::LogAddressBlock, client[0], client[1], client[2], client[3], server[0], server[1],
                          server[2], server[3], from[0], from[1], from[2], from[3], from[4], from[5], to[0], to[1],
                          to[2], to[3], to[4], to[5], block.clientPort, block.serverPort, transport),
                     LineStyle::Addresses});
}

void LogFormatter::AddUrl(std::string_view url) {
    m_top.push_back({std::string(url) + "\r\n\r\n", LineStyle::Url});
}

LogLines LogFormatter::Take() {
    LogLines lines;
    for (; !m_top.empty(); m_top.pop_back()) AddLines(lines.top, m_top.back().text, m_top.back().style);
    lines.body = std::exchange(m_body, {});
    return lines;
}

}  // namespace ql
