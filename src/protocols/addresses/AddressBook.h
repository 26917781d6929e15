// The content of the e-mail address table, and its file.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Ascii.h"

namespace ql {

class ByteReader;

/// A bucket in the top bits, and a serial number within it.
using AddressId = int32_t;
inline constexpr AddressId kNoAddress = -1;

class AddressBook {
public:
    struct Entry {
        AddressId id = kNoAddress;
        std::string text;
        bool notified = false;
    };

    /// An address is known in any case, and a bare mailbox is the same as that mailbox at any host.
    std::optional<AddressId> FindId(std::string_view text) const;
    /// For an address that is not known. kNoAddress when its bucket has no id left.
    AddressId Add(std::string_view text);
    Entry* Find(AddressId id);

    /// In the order in which they came.
    const std::vector<Entry>& Entries() const { return m_entries; }

    ByteBuffer Save(bool pending) const;
    static std::optional<AddressBook> Load(ByteView file);

private:
    static constexpr size_t kBuckets = 64;

    size_t BucketFor(std::string_view text) const;
    bool Insert(Entry entry);
    bool LoadHeap(ByteView heap);
    bool LoadBucket(ByteReader& in);

    std::vector<Entry> m_entries;
    std::multimap<std::string, size_t, LessNoCase> m_byText;
    std::map<AddressId, size_t> m_byId;
    std::array<int32_t, kBuckets> m_serials{};  ///< the last that each bucket gave out
    bool m_byFirstCharacter = false;            ///< as in the oldest files
};

}  // namespace ql
