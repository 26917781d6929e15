#include "store/tables/TextTable.h"

#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "core/Ascii.h"
#include "core/RecordChain.h"
#include "platform/KeyedHash.h"
#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZTextTable";
constexpr uint32_t kVersion = 1;
// The bucket of an id is a number of one or two digits of base 64.
constexpr int kDigitBits = 6;
constexpr int kDigitBase = 1 << kDigitBits;

std::string_view Normalised(std::string_view text) {
    text = TrimLeft(text.substr(0, text.find('\0')), " ");
    return text.empty() ? "<>" : text;
}

struct HashNoCase {
    size_t operator()(std::string_view text) const { return KeyedHashNoCase(text); }
};

struct SameNoCase {
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

}  // namespace

// An id is a bucket and a serial number. The buckets only shape ids and the file: texts are found by hash.
class CTextTable::Texts {
public:
    explicit Texts(TextTableKind kind)
        : m_prefixLength(kind == TextTableKind::UserNames ? 1 : 2),
          m_lastSerial(size_t{1} << kDigitBits * m_prefixLength),
          m_shift(32 - static_cast<int>(std::bit_width(m_lastSerial.size()))) {}

    size_t Count() const { return m_byId.size(); }
    std::vector<std::pair<TextId, std::string>> CopyAll() const {
        std::vector<std::pair<TextId, std::string>> all;
        all.reserve(m_byId.size());
        for (const auto& [id, text] : m_byId) all.emplace_back(id, std::string(text));
        return all;
    }

    TextId Find(std::string_view text) const {
        const auto found = m_byText.find(text);
        return found == m_byText.end() ? kNoText : found->second;
    }

    std::string_view Get(TextId id) const {
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? kUnknownText : found->second;
    }

    TextId Add(std::string_view text) {
        const size_t bucket = m_prefixBuckets ? PrefixBucket(text) : CharacterSum(text) % m_lastSerial.size();
        if (m_lastSerial[bucket] == SerialMask()) return kNoText;
        const TextId id = MakeId(bucket, m_lastSerial[bucket] + 1);
        Insert(id, text);
        return id;
    }

    struct Listing {
        std::vector<std::vector<ChainRecord>> buckets;
        std::vector<uint32_t> lastSerial;
    };

    Listing List() const {
        Listing listing{std::vector<std::vector<ChainRecord>>(m_lastSerial.size()), m_lastSerial};
        for (const auto& [id, text] : m_byId) listing.buckets[BucketOf(id)].push_back({id, text});
        return listing;
    }

    ByteBuffer Save(Listing listing) const {
        auto& [buckets, lastSerial] = listing;
        ByteBuffer file;
        ByteWriter out(file);
        WriteHeading(out, kMagic, kVersion);
        for (size_t bucket = 0; bucket < buckets.size(); ++bucket) {
            if (lastSerial[bucket] == 0) continue;
            std::ranges::sort(buckets[bucket], LessNoCase(), &ChainRecord::name);
            CRecordChain chain;
            for (const ChainRecord& record : buckets[bucket]) chain.Append(record);
            out.U32LE(static_cast<uint32_t>(bucket));
            out.I32LE(MakeId(bucket, lastSerial[bucket]));
            chain.Save(out);
        }
        return file;
    }

    /// False at damage, with the buckets before it loaded.
    bool Load(ByteView file) {
        ByteReader in(file);
        const uint32_t version = ReadHeading(in, kMagic);
        bool whole = true;
        while (whole && !in.AtEnd()) whole = LoadBucket(in);
        m_prefixBuckets = version == 0 && Count() > 0;
        return whole && !in.Overrun();
    }

private:
    uint32_t SerialMask() const { return (1U << m_shift) - 1; }
    size_t BucketOf(TextId id) const { return static_cast<uint32_t>(id) >> m_shift; }
    TextId MakeId(size_t bucket, uint32_t serial) const { return static_cast<TextId>(bucket << m_shift | serial); }

    // The rule of the oldest files: the first characters, as digits of base 64.
    size_t PrefixBucket(std::string_view text) const {
        size_t bucket = 0;
        for (size_t at = 0; at < m_prefixLength; ++at) {
            const int character = at < text.size() ? static_cast<uint8_t>(ToUpper(text[at])) : 0;
            bucket = bucket * kDigitBase + std::clamp(character - ' ', 0, kDigitBase - 1);
        }
        return bucket;
    }

    void RaiseCounter(TextId id) {
        uint32_t& last = m_lastSerial[BucketOf(id)];
        last = std::max(last, id & SerialMask());
    }

    bool Insert(TextId id, std::string_view text) {
        const auto [stored, isNew] = m_byId.try_emplace(id, text);
        if (isNew) m_byText.try_emplace(stored->second, id);
        RaiseCounter(id);
        return isNew;
    }

    // A damaged bucket is left empty, but its counter is taken where it can be read: the ids of its texts stay taken.
    bool LoadBucket(ByteReader& in) {
        const size_t bucket = in.U32LE();
        const TextId counter = in.I32LE();
        if (in.Overrun() || bucket >= m_lastSerial.size() || BucketOf(counter) != bucket) return false;
        RaiseCounter(counter);
        CRecordChain chain;
        if (!chain.Load(in)) return false;
        const std::vector<ChainRecord> records = chain.Records();
        std::unordered_set<TextId> ids;
        const bool valid = std::ranges::all_of(records, [&](const ChainRecord& record) {
            return BucketOf(record.id) == bucket && (record.id & SerialMask()) != 0 && !m_byId.contains(record.id) &&
                   ids.insert(record.id).second;
        });
        if (!valid) return false;
        for (const ChainRecord& record : records) Insert(record.id, record.name);
        return true;
    }

    const size_t m_prefixLength;
    std::vector<uint32_t> m_lastSerial;  ///< by bucket
    const int m_shift;
    bool m_prefixBuckets = false;
    std::unordered_map<TextId, std::string> m_byId;
    std::unordered_map<std::string_view, TextId, HashNoCase, SameNoCase> m_byText;  ///< views into m_byId
};

CTextTable::CTextTable(TextTableKind kind) : m_kind(kind), m_texts(std::make_unique<Texts>(kind)) {}

CTextTable::~CTextTable() = default;

// Most texts are known already: they are looked up under the shared lock, and only a new one takes it alone.
TextId CTextTable::GetId(std::string_view text) {
    text = Normalised(text);
    if (const TextId known = FindNormalised(text); known != kNoText) return known;
    const std::lock_guard lock(m_mutex);
    const TextId id = m_texts->Find(text);
    return id != kNoText ? id : m_texts->Add(text);
}

TextId CTextTable::FindNormalised(std::string_view text) const {
    const std::shared_lock lock(m_mutex);
    return m_texts->Find(text);
}

TextId CTextTable::FindId(std::string_view text) const {
    return FindNormalised(Normalised(text));
}

std::string CTextTable::GetText(TextId id) const {
    const std::shared_lock lock(m_mutex);
    return std::string(m_texts->Get(id));
}

std::vector<std::pair<TextId, std::string>> CTextTable::CopyAll() const {
    const std::shared_lock lock(m_mutex);
    return m_texts->CopyAll();
}

size_t CTextTable::Count() const {
    const std::shared_lock lock(m_mutex);
    return m_texts->Count();
}

std::string_view CTextTable::FileName() const {
    return m_kind == TextTableKind::UserNames ? "User.dat" : "Misc.dat";
}

ByteBuffer CTextTable::Save() const {
    // Texts never change or move while this is held, so they are sorted and laid out without stalling the parsers.
    const std::lock_guard keep(m_replaceMutex);
    std::shared_lock lock(m_mutex);
    Texts::Listing listing = m_texts->List();
    lock.unlock();
    return m_texts->Save(std::move(listing));
}

bool CTextTable::Load(ByteView file) {
    auto loaded = std::make_unique<Texts>(m_kind);
    if (!loaded->Load(file)) {
        m_salvaged = std::move(loaded);
        return false;
    }
    m_salvaged.reset();
    const std::scoped_lock lock(m_replaceMutex, m_mutex);
    m_texts.swap(loaded);
    return true;
}

void CTextTable::Salvage() {
    if (!m_salvaged) return;
    const std::scoped_lock lock(m_replaceMutex, m_mutex);
    m_texts = std::move(m_salvaged);
}

KeptRows CTextTable::Kept() const {
    return {Count(), "text", "texts"};
}

void CTextTable::Clear() {
    auto empty = std::make_unique<Texts>(m_kind);
    const std::scoped_lock lock(m_replaceMutex, m_mutex);
    m_texts.swap(empty);
}

}  // namespace ql
