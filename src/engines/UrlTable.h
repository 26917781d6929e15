// Sites and paths with their categories. A lookup costs the same however many there are.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engines/UrlCategories.h"

namespace ql {

/// A URL as it is compared: site and path in lower case, without scheme, user and port.
class UrlKey {
public:
    static constexpr size_t kLongestPart = 255;

    explicit UrlKey(std::string_view url);
    UrlKey(std::string_view site, std::string_view path);

    /// The site, then the path; the path "/" is left out.
    std::string_view Text() const { return m_text; }
    size_t SiteLength() const { return m_siteLength; }
    size_t PathLength() const { return m_text.size() - m_siteLength; }

private:
    std::string m_text;
    size_t m_siteLength = 0;
};

class UrlTable {
public:
    struct Match {
        UrlCategories categories;
        size_t siteLength;
        size_t pathLength;

        bool IsCloserThan(const Match& other) const {
            return siteLength != other.siteLength ? siteLength > other.siteLength : pathLength > other.pathLength;
        }
    };

    struct BadLines {
        size_t count = 0;
        size_t first = 0;
    };

    /// False for an empty site and for an overlong site or path.
    bool Set(const UrlKey& key, UrlCategories categories);
    /// Adds lines of the form "host[/path] N,N"; several for one URL add up. Empty lines and "#" comments are allowed.
    BadLines AddList(std::string_view text);

    /// The entry with the longest site, equal or a parent domain, and among those with the longest path prefix.
    std::optional<Match> Find(const UrlKey& key) const;

private:
    /// Each site has one under its bare name, if only to tell how long its paths are.
    struct Entry {
        std::optional<UrlCategories> categories;
        uint8_t longestPath = 0;
    };

    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;
    };

    Entry* Add(const UrlKey& key);
    bool AddLine(std::string_view line);
    std::optional<Match> FindAtSite(std::string_view url, size_t siteLength) const;

    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_entries;
};

}  // namespace ql
