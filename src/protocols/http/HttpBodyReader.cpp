#include "protocols/http/HttpBodyReader.h"

#include "core/Ascii.h"

#include <algorithm>

namespace ql {
namespace {

constexpr uint64_t kMaxChunkSize = uint64_t{1} << 56;

}  // namespace

HttpBodyReader::Piece HttpBodyReader::Read(std::string_view& bytes) {
    const bool isContent = IsInContent() || IsBroken();
    size_t length = 0;
    if (isContent) {
        length = IsBroken() ? bytes.size() : TakeContent(bytes.size());
    } else {
        while (length < bytes.size() && !IsInContent() && !IsDone()) {
            m_state = AfterFraming(bytes[length]);
            if (IsBroken()) break;
            ++length;
        }
    }
    const Piece piece{bytes.substr(0, length), isContent};
    bytes.remove_prefix(length);
    return piece;
}

uint64_t HttpBodyReader::Skip(uint64_t length) {
    const uint64_t content = IsInContent() ? TakeContent(length) : 0;
    if (content == length || IsDone()) return content;
    m_state = State::Broken;
    return length;
}

uint64_t HttpBodyReader::TakeContent(uint64_t available) {
    const uint64_t length = std::min(available, m_remainder);
    m_remainder -= length;
    if (m_remainder == 0) m_state = m_state == State::Content ? State::Done : State::SizeStart;
    return length;
}

HttpBodyReader::State HttpBodyReader::AfterFraming(char c) {
    switch (m_state) {
        case State::SizeStart:
            if (c == '\r' || c == '\n' || IsBlank(c)) return State::SizeStart;
            if (HexDigitValue(c) < 0) return State::Broken;
            [[fallthrough]];
        case State::Size:
            if (const int digit = HexDigitValue(c); digit >= 0) {
                m_remainder = m_remainder * 16 + static_cast<uint64_t>(digit);
                return m_remainder > kMaxChunkSize ? State::Broken : State::Size;
            }
            if (c != ';' && c != '\r' && c != '\n' && !IsBlank(c)) return State::Broken;
            [[fallthrough]];
        case State::Extension:
            if (c != '\n') return State::Extension;
            return m_remainder > 0 ? State::ChunkData : State::TrailerStart;
        case State::TrailerStart:
            if (c == '\n') return State::Done;
            return c == '\r' ? State::TrailerStart : State::Trailer;
        case State::Trailer:
            return c == '\n' ? State::TrailerStart : State::Trailer;
        default:
            return m_state;
    }
}

}  // namespace ql
