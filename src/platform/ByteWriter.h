// The one way to lay out bytes for a file or for the wire: it appends to a buffer.
#pragma once

#include <algorithm>
#include <stdexcept>

#include "platform/Bytes.h"

namespace ql {

class ByteWriter {
public:
    explicit ByteWriter(ByteBuffer& buffer) : m_buffer(buffer) {}

    size_t Position() const { return m_buffer.size(); }

    void Bytes(ByteView bytes) { Append(m_buffer, bytes); }
    void Text(std::string_view text) { Bytes(AsBytes(text)); }
    void Zeros(size_t count) { m_buffer.resize(m_buffer.size() + count); }

    /// A packed record, an address or a little-endian number.
    template <PlainRecord T>
    void Write(const T& value) {
        Bytes(BytesOf(value));
    }

    void U8(uint8_t value) { m_buffer.push_back(value); }
    void U16LE(uint16_t value) { Write(value); }
    void U32LE(uint32_t value) { Write(value); }
    void I32LE(int32_t value) { Write(value); }
    void U16BE(uint16_t value) { Write(__builtin_bswap16(value)); }
    void U32BE(uint32_t value) { Write(__builtin_bswap32(value)); }

    void TerminatedText(std::string_view text) {
        Text(text);
        U8(0);
    }

    /// A field of fixed width: the text, cut so that at least one zero byte follows.
    void PaddedText(std::string_view text, size_t width) {
        text = text.substr(0, width - 1);
        Text(text);
        Zeros(width - text.size());
    }

    /// Fills in a field that was written before its value was known.
    template <PlainRecord T>
    void Patch(size_t position, const T& value) {
        if (position > m_buffer.size() || sizeof(T) > m_buffer.size() - position) {
            throw std::out_of_range("ByteWriter::Patch");
        }
        std::ranges::copy(BytesOf(value), m_buffer.begin() + static_cast<ptrdiff_t>(position));
    }

private:
    ByteBuffer& m_buffer;
};

}  // namespace ql
