#include "protocols/addresses/AddressBook.h"

#include <algorithm>

#include "core/RecordChain.h"
#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZAddrTable";
constexpr uint32_t kVersion = 1;
constexpr unsigned kSerialBits = 25;
constexpr int32_t kMaxSerial = (1 << kSerialBits) - 1;
constexpr size_t kHeapStep = 34400;

AddressId MakeId(size_t bucket, int32_t serial) {
    return static_cast<AddressId>(bucket << kSerialBits) | serial;
}

size_t BucketOf(AddressId id) {
    return static_cast<uint32_t>(id) >> kSerialBits;
}

}  // namespace

std::optional<AddressId> AddressBook::FindId(std::string_view text) const {
    auto found = m_byText.find(text);
    if (found == m_byText.end()) found = m_byText.find(text.substr(0, text.rfind('@')));
    if (found == m_byText.end()) {
        const std::string atAnyHost = std::string(text) + '@';
        found = m_byText.lower_bound(atAnyHost);
        if (found == m_byText.end() || !StartsWithNoCase(found->first, atAnyHost)) return std::nullopt;
    }
    return m_entries[found->second].id;
}

AddressId AddressBook::Add(std::string_view text) {
    const size_t bucket = BucketFor(text);
    if (m_serials[bucket] == kMaxSerial) return kNoAddress;
    Insert({.id = MakeId(bucket, m_serials[bucket] + 1), .text = std::string(text)});
    return m_entries.back().id;
}

AddressBook::Entry* AddressBook::Find(AddressId id) {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : &m_entries[found->second];
}

size_t AddressBook::BucketFor(std::string_view text) const {
    if (!m_byFirstCharacter) return CharacterSum(text) % kBuckets;
    return std::clamp<int>(static_cast<uint8_t>(ToUpper(text.front())) - ' ', 0, kBuckets - 1);
}

bool AddressBook::Insert(Entry entry) {
    if (entry.id < 0 || !m_byId.emplace(entry.id, m_entries.size()).second) return false;
    int32_t& serial = m_serials[BucketOf(entry.id)];
    serial = std::max(serial, entry.id & kMaxSerial);
    m_byText.emplace(entry.text, m_entries.size());
    m_entries.push_back(std::move(entry));
    return true;
}

ByteBuffer AddressBook::Save(bool pending) const {
    ByteBuffer heap;
    std::vector<int32_t> offsets;
    for (ByteWriter records(heap); const Entry& entry : m_entries) {
        offsets.push_back(static_cast<int32_t>(heap.size()));
        records.I32LE(entry.id);
        records.TerminatedText(entry.text);
        records.U8(entry.notified);
    }
    std::array<ChainIndex, kBuckets> chains;
    for (const auto& [text, index] : m_byText) chains[BucketOf(m_entries[index].id)].Append(offsets[index]);

    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    out.U32LE(pending);
    out.U32LE(static_cast<uint32_t>(heap.size()));
    heap.resize((heap.size() / kHeapStep + 1) * kHeapStep);
    out.U32LE(static_cast<uint32_t>(heap.size()));
    out.Bytes(heap);
    for (size_t bucket = 0; bucket < kBuckets; ++bucket) {
        if (m_serials[bucket] == 0) continue;
        out.U32LE(static_cast<uint32_t>(bucket));
        out.I32LE(MakeId(bucket, m_serials[bucket]));
        chains[bucket].Save(out);
    }
    return file;
}

std::optional<AddressBook> AddressBook::Load(ByteView file) {
    ByteReader in(file);
    const uint32_t version = ReadHeading(in, kMagic);
    in.U32LE();  // whether addresses are pending: the entries tell
    const size_t used = in.U32LE();
    const ByteView heap = in.Bytes(in.U32LE());

    AddressBook book;
    if (in.Overrun() || used > heap.size() || !book.LoadHeap(heap.first(used))) return std::nullopt;
    while (!in.AtEnd()) {
        if (!book.LoadBucket(in)) return std::nullopt;
    }
    book.m_byFirstCharacter = version == 0 && !book.m_entries.empty();
    return book;
}

bool AddressBook::LoadHeap(ByteView heap) {
    for (ByteReader in(heap); !in.AtEnd();) {
        Entry entry{.id = in.I32LE(), .text = std::string(in.TerminatedText()), .notified = in.U8() != 0};
        if (in.Overrun() || !Insert(std::move(entry))) return false;
    }
    return true;
}

/// The chain only repeats the order of the texts.
bool AddressBook::LoadBucket(ByteReader& in) {
    const size_t bucket = in.U32LE();
    const AddressId counter = in.I32LE();
    if (bucket >= kBuckets || !ChainIndex().Load(in)) return false;
    m_serials[bucket] = std::max(m_serials[bucket], counter & kMaxSerial);
    return true;
}

}  // namespace ql
