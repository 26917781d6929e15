#include "store/log/GatheredBytes.h"

#include <algorithm>
#include <functional>

namespace ql {
namespace {

// The spare room is for the small records that follow a large one.
constexpr size_t kSpareRoom = 768;
constexpr size_t kUsualParts = 3;

}  // namespace

void GatheredBytes::Copy(ByteView bytes) {
    if (bytes.empty()) return;
    // A log of a web exchange as a rule: its addresses and request, the page taken over, then the alert.
    if (m_parts.empty()) m_parts.reserve(kUsualParts);
    const bool continues = !m_parts.empty() && m_parts.back().owner == kCopies &&
                           m_parts.back().begin + m_parts.back().length == m_copies.size();
    if (!continues) m_parts.push_back({kCopies, m_copies.size(), 0});
    const size_t needed = m_copies.size() + bytes.size();
    if (needed > m_copies.capacity()) m_copies.reserve(std::max(needed + kSpareRoom, 2 * m_copies.size()));
    m_copies.append(AsText(bytes));
    m_parts.back().length += bytes.size();
    m_size += bytes.size();
    m_memory += bytes.size();
}

void GatheredBytes::Lend(ByteView bytes) {
    if (bytes.empty()) return;
    m_parts.push_back({kLent, 0, bytes.size(), bytes.data()});
    m_size += bytes.size();
    m_memory += bytes.size();
}

void GatheredBytes::TakeOver(std::string buffer) {
    const std::less<const uint8_t*> before;
    const auto* const first = reinterpret_cast<const uint8_t*>(buffer.data());
    const auto* const end = first + buffer.size();
    const auto lies = [&](const Part& part) {
        return part.owner == kLent && !before(part.lent, first) && !before(end, part.lent + part.length);
    };
    const auto holder = std::ranges::find_if(m_parts, lies);
    if (holder == m_parts.end()) return;
    // Found by their offsets, since a short text moves with its object.
    const auto owner = static_cast<size_t>(holder - m_parts.begin());
    for (Part& part : std::ranges::subrange(holder, m_parts.end())) {
        if (!lies(part)) continue;
        part.owner = owner;
        part.begin = static_cast<size_t>(part.lent - first);
        part.lent = nullptr;
        m_memory -= part.length;
    }
    m_memory += buffer.capacity();
    holder->taken = std::move(buffer);
}

void GatheredBytes::CopyLent() {
    for (Part& part : m_parts) {
        if (part.owner == kLent) MakeCopy(part);
    }
}

void GatheredBytes::MakeCopy(Part& part) {
    const size_t begin = m_copies.size();
    m_copies.append(AsText(View(part)));
    part.owner = kCopies;
    part.begin = begin;
    part.lent = nullptr;
}

ByteView GatheredBytes::View(const Part& part) const {
    if (part.owner == kLent) return {part.lent, part.length};
    const std::string& buffer = part.owner == kCopies ? m_copies : m_parts[part.owner].taken;
    return AsBytes(std::string_view(buffer).substr(part.begin, part.length));
}

size_t GatheredBytes::PartAt(uint64_t& offset) const {
    size_t index = 0;
    while (offset >= m_parts[index].length) offset -= m_parts[index++].length;
    return index;
}

void GatheredBytes::Read(uint64_t offset, MutableBytes out) const {
    if (out.empty()) return;
    for (size_t index = PartAt(offset); !out.empty(); ++index, offset = 0) {
        const ByteView piece =
            View(m_parts[index]).subspan(offset).first(std::min<size_t>(out.size(), m_parts[index].length - offset));
        std::ranges::copy(piece, out.begin());
        out = out.subspan(piece.size());
    }
}

void GatheredBytes::Write(uint64_t offset, ByteView data) {
    if (data.empty()) return;
    for (size_t index = PartAt(offset); !data.empty(); ++index, offset = 0) {
        Part& part = m_parts[index];
        if (part.owner == kLent) MakeCopy(part);
        std::string& buffer = part.owner == kCopies ? m_copies : m_parts[part.owner].taken;
        const size_t count = std::min<size_t>(data.size(), part.length - offset);
        std::ranges::copy(data.first(count), buffer.begin() + static_cast<ptrdiff_t>(part.begin + offset));
        data = data.subspan(count);
    }
}

std::vector<ByteView> GatheredBytes::Pieces() const {
    std::vector<ByteView> pieces;
    pieces.reserve(m_parts.size());
    for (const Part& part : m_parts) pieces.push_back(View(part));
    return pieces;
}

void GatheredBytes::Clear() {
    *this = GatheredBytes();
}

}  // namespace ql
