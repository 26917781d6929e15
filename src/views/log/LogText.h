// The lines of a shown log, kept so compactly that hundreds of megabytes stay quick to add to and to scroll.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ids.h"

namespace ql {

enum class LineStyle : uint8_t {
    Plain,
    ClientHeading,
    ServerHeading,
    Client,
    Server,
    Link,
    Url,
    Addresses,
    Notice,  ///< red, such as the word that a message is cut short
};

enum class LineForm : uint8_t {
    Text,
    TextGoesOn,  ///< a piece of a long line, whose rest is the next line
    Hex,         ///< kept as its bytes, and spelled out when asked for
    Ebcdic,
};

inline constexpr size_t kHexLineBytes = 16;

struct LogLink {
    LogId log = kNoLog;
    bool toSession = false;  ///< from a message to its session's log, else the other way

    bool operator==(const LogLink&) const = default;
};

struct LogLine {
    std::string text;  ///< UTF-8, without a line end
    LineStyle style = LineStyle::Plain;
    LineForm form = LineForm::Text;
    std::optional<LogLink> link;
};

/// A run of lines: what a reader hands over at a time.
class LogChunk {
public:
    void Add(std::string_view content, LineStyle style, LineForm form = LineForm::Text);
    void AddLink(std::string_view text, LogLink link);

    size_t LineCount() const { return m_lines.size(); }
    LogLine Line(size_t index) const;

private:
    struct StoredLine {
        uint32_t end;
        LineStyle style;
        LineForm form;
    };

    std::string m_content;
    std::vector<StoredLine> m_lines;
    std::vector<std::pair<size_t, LogLink>> m_links;  ///< ascending by line
};

/// One step of a reading.
struct LogLines {
    LogChunk top;  ///< goes in front of all that is shown
    LogChunk body;
    LogChunk tail;  ///< what an open session has not written yet; the next step replaces it
};

class LogText {
public:
    void Add(LogLines lines);

    size_t LineCount() const { return (m_ends.empty() ? 0 : m_ends.back()) + m_tail.LineCount(); }
    LogLine Line(size_t index) const;

private:
    std::vector<LogChunk> m_chunks;
    std::vector<size_t> m_ends;  ///< for each chunk, the lines up to its end
    LogChunk m_tail;
};

}  // namespace ql
