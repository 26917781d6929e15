// Address space taken once for everything that an array may ever hold, so that its items never move. Pages cost
// memory only once they are used, and a file mapped at the front is read by the kernel only where it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/File.h"

namespace ql {

/// The size of a page of memory, the unit in which ranges are taken, committed and mapped.
size_t PageSize();
/// `bytes` rounded down, or up, to whole `unit`s.
constexpr size_t RoundDown(size_t bytes, size_t unit) {
    return bytes / unit * unit;
}
constexpr size_t RoundUp(size_t bytes, size_t unit) {
    return RoundDown(bytes + unit - 1, unit);
}

class AddressRange {
public:
    AddressRange() = default;
    /// Throws std::bad_alloc when the address space cannot be had.
    explicit AddressRange(size_t bytes);
    AddressRange(AddressRange&& other) noexcept;
    AddressRange& operator=(AddressRange other) noexcept;
    ~AddressRange();

    uint8_t* Begin() const { return m_begin; }
    /// Makes the first `bytes` usable, zeros where nothing was; false when the memory cannot be had.
    [[nodiscard]] bool Commit(size_t bytes);
    /// Puts the first `bytes` of the file at the front, privately: what is written there never reaches the file.
    /// Only before anything is committed; false when the file cannot be mapped.
    [[nodiscard]] bool MapFile(const File& file, size_t bytes);
    /// Wishes for huge pages from the byte on.
    void PreferHugePages(size_t from) const;

private:
    uint8_t* m_begin = nullptr;
    size_t m_size = 0;
    size_t m_committed = 0;
};

}  // namespace ql
