#include "protocols/line/LineCutter.h"

#include <algorithm>

namespace ql {
namespace {

constexpr size_t kEndingSize = 64;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDotLine = ".\r\n";

std::string_view TakeFront(std::string_view& bytes, size_t count) {
    const std::string_view front = bytes.substr(0, count);
    bytes.remove_prefix(front.size());
    return front;
}

/// Up to and including the first line feed of `marker`; everything when there is none.
size_t LengthThrough(std::string_view bytes, std::string_view marker) {
    const size_t found = bytes.find(marker);
    return found == std::string_view::npos ? bytes.size() : found + 1;
}

}  // namespace

std::optional<LineCutter::Piece> LineCutter::Take(std::string_view& bytes) {
    if (bytes.empty()) return std::nullopt;
    if (m_inLongLine) return TakeLineRest(bytes);
    if (m_mode == Mode::Lines) return TakeLine(bytes);
    if (!m_held.empty() && !(m_mode == Mode::Dotted && kDotLine.starts_with(m_held))) return TakeUnfinishedLine();
    return m_mode == Mode::Counted ? TakeCounted(bytes) : TakeDotted(bytes);
}

std::optional<LineCutter::Piece> LineCutter::TakeHeld() {
    if (m_held.empty()) return std::nullopt;
    m_inLongLine = !IsInBlock();
    return Piece{IsInBlock() ? PieceKind::Block : PieceKind::Line, Release(), false};
}

void LineCutter::ExpectDottedBlock() {
    m_mode = Mode::Dotted;
    m_ending = kLineEnd;
}

void LineCutter::ExpectBytes(uint64_t count) {
    m_mode = count > 0 ? Mode::Counted : Mode::Lines;
    m_bytesLeft = count;
}

void LineCutter::LeaveBlock() {
    m_mode = Mode::Lines;
    m_held.clear();
}

void LineCutter::Lose(uint64_t count) {
    if (m_mode == Mode::Counted) m_bytesLeft -= std::min(count, m_bytesLeft - 1);
    if (m_mode == Mode::Dotted) m_ending = kLineEnd;
}

std::optional<LineCutter::Piece> LineCutter::TakeLine(std::string_view& bytes) {
    std::string_view line = TakeFront(bytes, LengthThrough(bytes.substr(0, kMaxLine - m_held.size()), "\n"));
    const bool ends = line.ends_with('\n');
    if (!ends || !m_held.empty()) {
        m_held += line;
        if (!ends && m_held.size() < kMaxLine) return std::nullopt;
        line = Release();
    }
    m_inLongLine = !ends;
    m_ending.clear();
    Remember(line);
    return Piece{PieceKind::Line, line, ends};
}

LineCutter::Piece LineCutter::TakeLineRest(std::string_view& bytes) {
    const std::string_view rest = TakeFront(bytes, LengthThrough(bytes, "\n"));
    m_inLongLine = !rest.ends_with('\n');
    Remember(rest);
    return {PieceKind::LineRest, rest, !m_inLongLine};
}

/// A block that is announced in the middle of a line begins with that line.
LineCutter::Piece LineCutter::TakeUnfinishedLine() {
    Lose(m_held.size());
    Remember(m_held);
    return {PieceKind::Block, Release(), false};
}

LineCutter::Piece LineCutter::TakeCounted(std::string_view& bytes) {
    const std::string_view data = TakeFront(bytes, m_bytesLeft);
    ExpectBytes(m_bytesLeft - data.size());
    return {PieceKind::Block, data, !IsInBlock()};
}

std::optional<LineCutter::Piece> LineCutter::TakeDotted(std::string_view& bytes) {
    if (!m_held.empty() || (m_ending.ends_with('\n') && bytes.starts_with('.'))) return TakeDotLine(bytes);
    const std::string_view data = TakeFront(bytes, LengthThrough(bytes, "\n."));
    Remember(data);
    return Piece{PieceKind::Block, data, false};
}

/// Only CR LF on both sides makes a dot the end: were a bare LF enough here and not to the receiver, what follows
/// would escape the rules.
std::optional<LineCutter::Piece> LineCutter::TakeDotLine(std::string_view& bytes) {
    while (m_held != kDotLine && !bytes.empty() && bytes.front() == kDotLine[m_held.size()]) {
        m_held += TakeFront(bytes, 1);
    }
    if (m_held != kDotLine && bytes.empty()) return std::nullopt;

    const bool ends = m_held == kDotLine && m_ending.ends_with(kLineEnd);
    const bool stuffed = m_held == "." && bytes.front() != '\n';
    if (ends) m_mode = Mode::Lines;
    Remember(m_held);
    return Piece{stuffed ? PieceKind::Stuffing : PieceKind::Block, Release(), ends};
}

std::string_view LineCutter::Release() {
    m_released.swap(m_held);
    m_held.clear();
    return m_released;
}

void LineCutter::Remember(std::string_view text) {
    m_ending += text.substr(text.size() - std::min(text.size(), kEndingSize));
    m_ending.erase(0, m_ending.size() - std::min(m_ending.size(), kEndingSize));
}

}  // namespace ql
