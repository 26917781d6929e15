// Walks captured bytes character by character with the reader of a code page.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/text/CharReader.h"
#include "core/text/CodePage.h"

namespace ql {

class CCodePageText {
public:
    using State = std::variant<CSingleByteDecoder, CSjisCharReader, CKoreanCharReader>;

    explicit CCodePageText(CodePage page = SystemCodePage());

    /// Starts afresh on bytes that the caller keeps alive.
    void SetText(std::string_view text);
    /// Goes on in other bytes; the detected encoding and a pending lead byte are kept.
    void SetTextAt(std::string_view text, size_t position);

    /// A zero byte is a character like any other; only the text's end gives the end character.
    CTextChar NextChar(TextMode mode = TextMode::Automatic);
    /// The rest of the text in the code page's own encoding.
    std::string GetText(TextMode mode);

    size_t GetPosition() const { return Reader().GetPosition(); }
    std::string_view GetCurrentBytes() const { return Reader().GetCurrentBytes(); }
    size_t GetLength() const { return Reader().GetLength(); }

    State SaveState() const { return m_reader; }
    /// Refuses a state that was saved over other bytes or at their end.
    bool RestoreState(const State& state);

private:
    const CCharReader& Reader() const;

    State m_reader;
};

/// The whole of `text`, read in `mode`, in the code page's own encoding.
std::string DecodeText(std::string_view text, TextMode mode, CodePage page = SystemCodePage());

}  // namespace ql
