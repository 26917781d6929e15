// Readers that walk bytes character by character, one for each kind of code page. CCodePageText picks among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ql {

/// One decoded character. Double-byte characters come as Shift-JIS or EUC-KR, however they were sent.
struct CTextChar {
    enum class Kind : uint8_t { End, SingleByte, DoubleByte };

    Kind kind = Kind::End;
    uint16_t code = 0xFFFF;  ///< The byte, or lead byte << 8 | trail byte.
    bool valid = false;      ///< A character of the code page.

    bool IsEnd() const { return kind == Kind::End; }
    /// Its bytes, which end where the reader stands after it: a reader steps over escapes and stray pairs before a
    /// character, never within one. Only a lead byte kept from the text before lies elsewhere.
    size_t Size() const { return kind == Kind::DoubleByte ? 2 : kind == Kind::SingleByte ? 1 : 0; }
    bool operator==(const CTextChar&) const = default;
};

/// The encoding that a double-byte reader takes the text to be in.
enum class TextMode : uint8_t {
    Automatic = 0,
    Plain = 1,     ///< Single bytes.
    ShiftJis = 3,  ///< Single bytes to the Korean reader.
    Escapes = 4,   ///< ISO-2022-JP or ISO-2022-KR.
    Euc = 5,
    Korean = 6,  ///< Single bytes to the Japanese reader.
};

/// A position in bytes that the caller keeps alive.
class CCharReader {
public:
    /// Goes on in other bytes; what was learnt about the encoding is kept.
    void SetTextAt(std::string_view text, size_t position);

    size_t GetPosition() const { return m_position; }
    std::string_view GetCurrentBytes() const { return m_text.substr(m_position); }
    size_t GetLength() const { return m_text.size(); }
    bool ReadsSameText(const CCharReader& other) const;

protected:
    std::optional<uint8_t> NextByte();
    /// Passes over `bytes` when they come next.
    bool Skip(std::string_view bytes);
    CTextChar NextSingleByte();

private:
    std::string_view m_text;
    size_t m_position = 0;
};

class CSingleByteDecoder : public CCharReader {
public:
    CTextChar NextChar(TextMode) { return NextSingleByte(); }
};

/// Shift-JIS, EUC-JP and ISO-2022-JP.
class CSjisCharReader : public CCharReader {
public:
    CTextChar NextChar(TextMode mode);

private:
    enum class Encoding : uint8_t { Unknown, Euc, Escapes, ShiftJis };

    CTextChar NextAutomatic();
    CTextChar NextEscaped();
    CTextChar NextShiftJis();
    CTextChar NextEuc();
    void DetectEncoding(uint8_t lead, uint8_t trail);

    Encoding m_encoding = Encoding::Unknown;
    bool m_doubleByte = false;
    std::optional<uint8_t> m_pendingLead;
};

/// EUC-KR with its extended lead bytes, and ISO-2022-KR.
class CKoreanCharReader : public CCharReader {
public:
    CTextChar NextChar(TextMode mode);

private:
    CTextChar NextAutomatic();
    CTextChar NextEscaped();
    CTextChar NextEuc();
    std::optional<uint8_t> PendingOrNextByte();
    CTextChar PairWithNext(uint8_t lead);

    bool m_escapesAnnounced = false;
    bool m_doubleByte = false;
    std::optional<uint8_t> m_pendingLead;
};

}  // namespace ql
