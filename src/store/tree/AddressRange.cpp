#include "store/tree/AddressRange.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace ql {
namespace {

constexpr size_t kHugePage = 2 << 20;

}  // namespace

size_t PageSize() {
    static const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

AddressRange::AddressRange(size_t bytes) : m_size(RoundUp(bytes, PageSize())) {
    // Taking the range commits nothing; Commit does, so that running out of memory is an answer, not a crash.
    void* begin = mmap(nullptr, m_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (begin == MAP_FAILED) throw std::bad_alloc();
    m_begin = static_cast<uint8_t*>(begin);
}

AddressRange::AddressRange(AddressRange&& other) noexcept
    : m_begin(std::exchange(other.m_begin, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_committed(std::exchange(other.m_committed, 0)) {}

AddressRange& AddressRange::operator=(AddressRange other) noexcept {
    std::swap(m_begin, other.m_begin);
    std::swap(m_size, other.m_size);
    std::swap(m_committed, other.m_committed);
    return *this;
}

AddressRange::~AddressRange() {
    if (m_begin) munmap(m_begin, m_size);
}

bool AddressRange::Commit(size_t bytes) {
    if (bytes <= m_committed) return true;
    if (bytes > m_size) return false;
    // Growing by half again keeps the number of calls small, and a step of at least a huge page keeps them whole.
    const size_t wanted = std::min(m_size, RoundUp(std::max({bytes, m_committed * 3 / 2, kHugePage}), PageSize()));
    if (mprotect(m_begin + m_committed, wanted - m_committed, PROT_READ | PROT_WRITE) != 0) return false;
    m_committed = wanted;
    return true;
}

bool AddressRange::MapFile(const File& file, size_t bytes) {
    const size_t mapped = RoundUp(bytes, PageSize());
    if (mapped > m_size || m_committed != 0) return false;
    // Committed like the rest, since any of its pages may come to be written.
    if (mmap(m_begin, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, file.Number(), 0) == MAP_FAILED)
        return false;
    m_committed = mapped;
    return true;
}

void AddressRange::PreferHugePages(size_t from) const {
    const size_t begin = RoundUp(reinterpret_cast<uintptr_t>(m_begin) + from, kHugePage);
    const size_t end = RoundDown(reinterpret_cast<uintptr_t>(m_begin) + m_size, kHugePage);
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace ql
