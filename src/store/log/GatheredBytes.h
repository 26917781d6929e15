// What a session log holds in memory before it reaches the disk: its bytes in order, in parts that one gathering write
// puts on the disk together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace ql {

/// Most bytes are copied into a buffer of its own. The large records of a session that has ended are lent instead: they
/// stay where the session keeps them, unchanged, until the session gives that buffer over (`TakeOver`) or what is lent
/// is copied after all (`CopyLent`), which must come before the session lets go of them. Nothing is written into lent
/// bytes: a part that is written is copied first.
class GatheredBytes {
public:
    uint64_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    /// What the parts hold: the bytes copied and lent, and the whole of each buffer taken over.
    size_t Memory() const { return m_memory; }

    void Copy(ByteView bytes);
    void Lend(ByteView bytes);
    /// Keeps the buffer, if lent bytes lie in it, and they are then its own; else it is dropped.
    void TakeOver(std::string buffer);
    void CopyLent();

    /// The ranges lie within.
    void Read(uint64_t offset, MutableBytes out) const;
    void Write(uint64_t offset, ByteView data);
    /// All the bytes, in order.
    std::vector<ByteView> Pieces() const;
    void Clear();

private:
    static constexpr size_t kCopies = SIZE_MAX;
    static constexpr size_t kLent = SIZE_MAX - 1;
    struct Part {
        size_t owner;  ///< kCopies, kLent, or the part that holds the buffer taken over
        size_t begin;  ///< within `m_copies` or that buffer
        size_t length;
        const uint8_t* lent = nullptr;
        std::string taken;  ///< held by the first part that lies in it
    };

    ByteView View(const Part& part) const;
    /// Gives a lent part a copy of its bytes.
    void MakeCopy(Part& part);
    /// The part that holds the byte at `offset`, which becomes the offset within that part.
    size_t PartAt(uint64_t& offset) const;

    /// Every copy, in the log's order; one buffer, so that the small records that follow each other need no more.
    std::string m_copies;
    std::vector<Part> m_parts;
    uint64_t m_size = 0;
    size_t m_memory = 0;
};

}  // namespace ql
