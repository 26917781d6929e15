/*
 * Passes each call on to the one reader that the variant holds, which the constructor picks by
 * code page and which neither a new text nor a restored state exchanges for another kind.
 */
#include "core/text/CodePageText.h"

namespace ql {
namespace {

const CCharReader& ReaderOf(const CCodePageText::State& state) {
    return std::visit([](const CCharReader& reader) -> const CCharReader& { return reader; }, state);
}

}  // namespace

// Any other page keeps the variant's first alternative, the single-byte decoder.
CCodePageText::CCodePageText(CodePage page) {
    if (page == CodePage::Japanese) m_reader = CSjisCharReader();
    if (page == CodePage::Korean) m_reader = CKoreanCharReader();
}

void CCodePageText::SetText(std::string_view text) {
    // Assigning within the visit resets what the reader has detected but keeps its type, and so
    // the code page.
    std::visit([](auto& reader) { reader = {}; }, m_reader);
    SetTextAt(text, 0);
}

void CCodePageText::SetTextAt(std::string_view text, size_t position) {
    std::visit([&](CCharReader& reader) { reader.SetTextAt(text, position); }, m_reader);
}

CTextChar CCodePageText::NextChar(TextMode mode) {
    return std::visit([mode](auto& reader) { return reader.NextChar(mode); }, m_reader);
}

std::string CCodePageText::GetText(TextMode mode) {
    // Single bytes need no decoding: the rest is copied whatever the mode, and the position stays
    // put.
    if (std::holds_alternative<CSingleByteDecoder>(m_reader)) return std::string(GetCurrentBytes());
    std::string text;
    for (CTextChar next = NextChar(mode); !next.IsEnd(); next = NextChar(mode)) {
        // Code 0x82A0 is written as 0x82, then 0xA0, since the cast below keeps the low byte.
        if (next.kind == CTextChar::Kind::DoubleByte) text += static_cast<char>(next.code >> 8);
        text += static_cast<char>(next.code);
    }
    return text;
}

bool CCodePageText::RestoreState(const State& state) {
    const CCharReader& saved = ReaderOf(state);
    // The emptiness test is on the saved reader, so a current one at its end can still go back.
    if (state.index() != m_reader.index() || !saved.ReadsSameText(Reader()) || saved.GetCurrentBytes().empty()) {
        return false;
    }
    m_reader = state;
    return true;
}

const CCharReader& CCodePageText::Reader() const {
    return ReaderOf(m_reader);
}

std::string DecodeText(std::string_view text, TextMode mode, CodePage page) {
    CCodePageText reader(page);
    reader.SetText(text);
    return reader.GetText(mode);
}

}  // namespace ql
