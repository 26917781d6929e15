#include "views/log/LogText.h"

#include <algorithm>
#include <array>

#include "core/text/ByteDisplay.h"
#include "core/text/CodePage.h"

namespace ql {
namespace {

constexpr size_t kCharacterColumn = 50;

/// Each byte as exactly one visible character, so that the column stays aligned.
const std::string& CharacterOf(char byte) {
    static const auto characters = [] {
        std::array<std::string, 256> table;
        for (size_t code = 0; code < table.size(); ++code) {
            const std::string text = CodePageToUtf8(std::string(1, static_cast<char>(code)), CodePage::Western);
            const bool invisible = code < ' ' || code == 0x7F || text == "\u00AD" || text == "\uFFFD";
            table[code] = invisible ? "." : text;
        }
        return table;
    }();
    return characters[static_cast<uint8_t>(byte)];
}

std::string HexLine(std::string_view bytes, std::string_view characters) {
    std::string line(kCharacterColumn, ' ');
    for (size_t k = 0; k < bytes.size(); ++k) {
        const size_t column = 3 * k + (k < kHexLineBytes / 2 ? 0 : 1);
        std::ranges::copy(ByteToHex(static_cast<uint8_t>(bytes[k])), &line[column]);
    }
    for (const char character : characters) line += CharacterOf(character);
    return line.append(kHexLineBytes - bytes.size(), ' ');
}

std::string Spell(std::string_view content, LineForm form) {
    if (form == LineForm::Hex) return HexLine(content, content);
    if (form == LineForm::Ebcdic) return HexLine(content, BytesToPrintable(content));
    return std::string(content);
}

}  // namespace

void LogChunk::Add(std::string_view content, LineStyle style, LineForm form) {
    m_content += content;
    m_lines.push_back({static_cast<uint32_t>(m_content.size()), style, form});
}

void LogChunk::AddLink(std::string_view text, LogLink link) {
    m_links.emplace_back(m_lines.size(), link);
    Add(text, LineStyle::Link);
}

LogLine LogChunk::Line(size_t index) const {
    const auto [end, style, form] = m_lines[index];
    const size_t start = index == 0 ? 0 : m_lines[index - 1].end;
    LogLine line{Spell(std::string_view(m_content).substr(start, end - start), form), style, form, std::nullopt};
    const auto link = std::ranges::lower_bound(m_links, index, {}, &std::pair<size_t, LogLink>::first);
    if (link != m_links.end() && link->first == index) line.link = link->second;
    return line;
}

void LogText::Add(LogLines lines) {
    if (const size_t count = lines.top.LineCount(); count > 0) {
        m_chunks.insert(m_chunks.begin(), std::move(lines.top));
        m_ends.insert(m_ends.begin(), 0);
        for (size_t& end : m_ends) end += count;
    }
    if (const size_t count = lines.body.LineCount(); count > 0) {
        m_chunks.push_back(std::move(lines.body));
        m_ends.push_back((m_ends.empty() ? 0 : m_ends.back()) + count);
    }
    m_tail = std::move(lines.tail);
}

LogLine LogText::Line(size_t index) const {
    const auto chunk = static_cast<size_t>(std::ranges::upper_bound(m_ends, index) - m_ends.begin());
    const size_t first = chunk == 0 ? 0 : m_ends[chunk - 1];
    return (chunk < m_chunks.size() ? m_chunks[chunk] : m_tail).Line(index - first);
}

}  // namespace ql
