// Follows the body of a request or a reply to its end, and tells its content from the framing of its chunks.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace ql {

class HttpBodyReader {
public:
    struct Piece {
        std::string_view bytes;
        bool isContent = false;
    };

    static HttpBodyReader OfLength(uint64_t length) { return {length > 0 ? State::Content : State::Done, length}; }
    static HttpBodyReader UntilClose() { return OfLength(std::numeric_limits<uint64_t>::max()); }
    static HttpBodyReader Chunked() { return {State::SizeStart, 0}; }
    /// A body whose end cannot be told.
    static HttpBodyReader Broken() { return {State::Broken, 0}; }

    /// Takes the next piece from the front of `bytes`. A broken body takes everything, as content.
    Piece Read(std::string_view& bytes);
    /// Passes over bytes that were not captured, and returns how many of them were the body's. A gap that swallows
    /// framing breaks the body.
    uint64_t Skip(uint64_t length);

    bool IsDone() const { return m_state == State::Done; }
    /// What is left of a body whose length was told; 0 for any other.
    uint64_t ToldRemainder() const {
        return m_state == State::Content && m_remainder != std::numeric_limits<uint64_t>::max() ? m_remainder : 0;
    }
    bool IsBroken() const { return m_state == State::Broken; }

private:
    enum class State : uint8_t {
        Content,
        SizeStart,  ///< the line end behind the previous chunk is passed over here
        Size,
        Extension,
        ChunkData,
        TrailerStart,
        Trailer,
        Done,
        Broken,
    };

    HttpBodyReader(State state, uint64_t remainder) : m_state(state), m_remainder(remainder) {}

    bool IsInContent() const { return m_state == State::Content || m_state == State::ChunkData; }
    uint64_t TakeContent(uint64_t available);
    State AfterFraming(char c);

    State m_state;
    uint64_t m_remainder;  ///< of the body or the chunk
};

}  // namespace ql
