// The one way to read bytes from the wire or from a file. Reading past the end yields zeros and empty views
// and sets Overrun(), so a caller reads a whole structure and checks once.
#pragma once

#include <algorithm>
#include <cstring>

#include "platform/Bytes.h"

namespace ql {

class ByteReader {
public:
    explicit ByteReader(ByteView bytes) : m_bytes(bytes) {}

    bool Overrun() const { return m_overrun; }
    bool AtEnd() const { return m_position == m_bytes.size(); }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }
    /// What has not been read yet; the position stays.
    ByteView Rest() const { return m_bytes.subspan(m_position); }

    ByteView Bytes(size_t count) {
        if (count > Remaining()) return Fail();
        m_position += count;
        return m_bytes.subspan(m_position - count, count);
    }
    std::string_view Text(size_t length) { return AsText(Bytes(length)); }
    void Skip(size_t count) { Bytes(count); }

    void Seek(size_t position) {
        if (position > m_bytes.size()) {
            Fail();
        } else {
            m_position = position;
        }
    }

    /// A packed record, an address or a little-endian number.
    template <PlainRecord T>
    T Read() {
        T value{};
        const ByteView bytes = Bytes(sizeof(T));
        if (!bytes.empty()) std::memcpy(static_cast<void*>(&value), bytes.data(), sizeof(T));
        return value;
    }

    uint8_t U8() { return Read<uint8_t>(); }
    uint16_t U16LE() { return Read<uint16_t>(); }
    uint32_t U32LE() { return Read<uint32_t>(); }
    int32_t I32LE() { return Read<int32_t>(); }
    uint16_t U16BE() { return __builtin_bswap16(U16LE()); }
    uint32_t U32BE() { return __builtin_bswap32(U32LE()); }

    /// A text up to its zero byte, which is consumed. A missing zero byte is an overrun.
    std::string_view TerminatedText() {
        const size_t length = AsText(Rest()).find('\0');
        if (length == std::string_view::npos) return AsText(Fail());
        return Text(length + 1).substr(0, length);
    }

    /// A field of fixed width, cut at its first zero byte.
    std::string_view PaddedText(size_t width) {
        const std::string_view field = Text(width);
        return field.substr(0, field.find('\0'));
    }

private:
    ByteView Fail() {
        m_overrun = true;
        m_position = m_bytes.size();
        return {};
    }

    ByteView m_bytes;
    size_t m_position = 0;
    bool m_overrun = false;
};

}  // namespace ql
