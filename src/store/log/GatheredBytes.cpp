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
    if (m_parts.empty()) {
        // A log of a web exchange as a rule: its addresses and request, the page taken over, then the alert.
        m_parts.reserve(kUsualParts);
        m_buffers.reserve(kUsualParts);
    }
    if (!m_copyOpen) {
        m_buffers.emplace_back();
        m_parts.push_back({m_buffers.size() - 1, nullptr, 0, 0});
        m_copyOpen = true;
    }
    std::string& buffer = m_buffers.back();
    const size_t needed = buffer.size() + bytes.size();
    if (needed > buffer.capacity()) buffer.reserve(std::max(needed + kSpareRoom, 2 * buffer.size()));
    buffer.append(AsText(bytes));
    m_parts.back().length += bytes.size();
    m_size += bytes.size();
    m_memory += bytes.size();
}

void GatheredBytes::Lend(ByteView bytes) {
    if (bytes.empty()) return;
    m_parts.push_back({kLent, bytes.data(), 0, bytes.size()});
    m_copyOpen = false;
    m_size += bytes.size();
    m_memory += bytes.size();
}

void GatheredBytes::TakeOver(std::string buffer) {
    const std::less<const uint8_t*> before;
    const auto* const first = reinterpret_cast<const uint8_t*>(buffer.data());
    const auto* const end = first + buffer.size();
    const auto lies = [&](const Part& part) {
        return part.buffer == kLent && !before(part.lent, first) && !before(end, part.lent + part.length);
    };
    if (std::ranges::none_of(m_parts, lies)) return;
    // Found by their offsets, since a short text moves with its object.
    for (Part& part : m_parts) {
        if (!lies(part)) continue;
        part.buffer = m_buffers.size();
        part.begin = static_cast<size_t>(part.lent - first);
        part.lent = nullptr;
        m_memory -= part.length;
    }
    m_memory += buffer.capacity();
    m_buffers.push_back(std::move(buffer));
    m_copyOpen = false;
}

void GatheredBytes::CopyLent() {
    for (Part& part : m_parts) {
        if (part.buffer == kLent) MakeCopy(part);
    }
}

void GatheredBytes::MakeCopy(Part& part) {
    m_buffers.emplace_back(AsText(View(part)));
    part = {m_buffers.size() - 1, nullptr, 0, part.length};
    m_copyOpen = false;
}

ByteView GatheredBytes::View(const Part& part) const {
    if (part.buffer == kLent) return {part.lent, part.length};
    return AsBytes(std::string_view(m_buffers[part.buffer]).substr(part.begin, part.length));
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
        if (part.buffer == kLent) MakeCopy(part);
        const size_t count = std::min<size_t>(data.size(), part.length - offset);
        std::ranges::copy(data.first(count),
                          m_buffers[part.buffer].begin() + static_cast<ptrdiff_t>(part.begin + offset));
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
