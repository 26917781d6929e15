// The URLs known to be in a category, to carry active content, or to be rated. A lookup costs one probe for each folder
// of the path, however long the list.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "driver/Records.h"

namespace ql {

/// What an entry says about its URL, or what a blocker takes offence at.
struct UrlTraits {
    BlockerKind kind = BlockerKind::UrlCategory;
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;
    std::shared_ptr<const CRatingLevels> levels;  ///< UrlRating only
};

class UrlList {
public:
    /// An entry for the same kind and URL is replaced.
    void Add(Ipv4Address server, std::string_view site, std::string_view path, const UrlTraits& traits);

    /// Whether an entry covers the request and has something that `offence` names.
    bool Hits(const RequestUrl& request, Ipv4Address server, const UrlTraits& offence) const;

private:
    void Put(const std::string& key, const UrlTraits& traits);
    bool HitsUnder(const std::string& origin, std::string_view path, const UrlTraits& offence) const;

    std::unordered_map<std::string, UrlTraits, KeyedHasher, std::equal_to<>> m_entries;
};

}  // namespace ql
