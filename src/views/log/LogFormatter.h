// Turns the records of a session log into lines, as text, hex or EBCDIC.
#pragma once

#include "core/Strings.h"
#include "core/text/CharReader.h"
#include "core/text/CodePage.h"
#include "views/log/LogText.h"

namespace ql {

struct SessionAddressBlock;

enum class LogDisplay { Ascii, Hex, Ebcdic, Iso2022, Euc };

constexpr bool IsHexDisplay(LogDisplay display) {
    return display == LogDisplay::Hex || display == LogDisplay::Ebcdic;
}

class LogFormatter {
public:
    /// Longer lines go on in the next, so that laying one out is always quick.
    static constexpr size_t kLongestLine = 512;

    explicit LogFormatter(LogDisplay display, CodePage page = SystemCodePage()) : m_display(display), m_page(page) {}

    /// A record's data may come in any number of pieces. `hidden` shows all but white space as asterisks.
    void BeginData(bool fromClient, bool hidden = false);
    void AddData(std::string_view bytes);
    /// The side's next record may go on with an unfinished line, so that typing reads as words and not key by key.
    void EndRecord();
    void EndData();

    /// Without a link, the line says that the log is missing.
    void AddLink(std::optional<LogLink> link);
    void AppendText(std::string_view text, LineStyle style);
    /// These two go in front of everything so far.
    void AppendAddressBlock(const SessionAddressBlock& block, std::string_view transport);
    void AddUrl(std::string_view url);

    /// The lines that are complete since the last call.
    LogLines Take();

private:
    struct Passage {
        std::string text;
        LineStyle style;
    };

    bool EndsInMidLine() const;
    /// How many of the pending bytes can be shown without knowing those that follow.
    size_t CompleteBytes() const;
    void Render(size_t count, bool goesOn);
    std::string Decode(std::string_view bytes) const;

    const LogDisplay m_display;
    const CodePage m_page;
    LineStyle m_dataStyle = LineStyle::Client;
    bool m_hidden = false;
    std::string m_pending;
    LogChunk m_body;
    std::vector<Passage> m_top;
};

}  // namespace ql
