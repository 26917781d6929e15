// Cuts one side's bytes into lines and, where the dialogue announces one, a block of data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

class LineCutter {
public:
    /// Of a longer line only this much is read; the rest is passed on as it comes.
    static constexpr size_t kMaxLine = 8 << 10;

    enum class PieceKind {
        Line,      ///< with its line end, CR LF or a bare LF
        LineRest,  ///< what follows a line that was too long
        Block,
        Stuffing,  ///< the dot that the sender put before a line of a dotted block
    };
    /// The text is good until the next call.
    struct Piece {
        PieceKind kind;
        std::string_view text;
        bool ends;  ///< the last piece of its line or block; that of a dotted block is the dot line
    };

    /// Takes the next piece off the bytes. Nothing when they are used up; a beginning is then held.
    std::optional<Piece> Take(std::string_view& bytes);
    /// What is held, as a piece that does not end.
    std::optional<Piece> TakeHeld();

    // What comes after the current line.

    /// Lines up to one that is only a dot.
    void ExpectDottedBlock();
    void ExpectBytes(uint64_t count);
    void LeaveBlock();

    /// Some of a block's bytes will never come. They may have ended a line.
    void Lose(uint64_t count);

    size_t MemoryUse() const { return m_held.capacity() + m_released.capacity(); }
    bool IsInBlock() const { return m_mode != Mode::Lines; }
    bool IsInDottedBlock() const { return m_mode == Mode::Dotted; }
    bool IsInLongLine() const { return m_inLongLine; }
    /// The last few bytes of the line that has just ended, however long it was.
    std::string_view LineEnding() const { return m_ending; }

private:
    enum class Mode { Lines, Dotted, Counted };

    std::optional<Piece> TakeLine(std::string_view& bytes);
    Piece TakeLineRest(std::string_view& bytes);
    Piece TakeUnfinishedLine();
    Piece TakeCounted(std::string_view& bytes);
    std::optional<Piece> TakeDotted(std::string_view& bytes);
    std::optional<Piece> TakeDotLine(std::string_view& bytes);
    std::string_view Release();
    void Remember(std::string_view text);

    Mode m_mode = Mode::Lines;
    bool m_inLongLine = false;
    uint64_t m_bytesLeft = 0;
    std::string m_held;
    std::string m_released;
    std::string m_ending;
};

}  // namespace ql
