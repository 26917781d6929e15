/*
 * Brings URLs to one comparable form and finds the closest entry for them in a hash map. UrlKey
 * strips and lowers the text; Add stores an entry under its full text and also makes one for the
 * bare site. Find then walks from the full host to its parent domains, and at each site that has
 * an entry tries ever shorter path prefixes.
 */
#include "engines/UrlTable.h"

#include <algorithm>

#include "core/Ascii.h"
#include "mail/Lines.h"

namespace ql {
namespace {

std::string_view WithoutScheme(std::string_view url) {
    const size_t end = url.find_first_of("/?#");
    const bool hasScheme =
        end != std::string_view::npos && url.substr(end).starts_with("//") && (end == 0 || url[end - 1] == ':');
    return hasScheme ? url.substr(end + 2) : url;
}

std::string_view HostOf(std::string_view authority) {
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return Trim(SplitOnce(authority, ':').first, ".");
}

// "1,3" gives bits 1 and 3, which is 10. One bad number rejects the whole list, and so does an
// empty one.
std::optional<UrlCategories> ParsePositions(std::string_view list) {
    UrlCategories categories;
    for (const std::string_view number : Split(list, ", \t")) {
        const auto position = ParseNumber<size_t>(number);
        if (!position || *position >= kUrlCategoryCount) return std::nullopt;
        categories.category1 |= 1U << *position;
    }
    return categories.Any() ? std::optional(categories) : std::nullopt;
}

}  // namespace

UrlKey::UrlKey(std::string_view url) {
    url = WithoutScheme(url);
    const size_t pathStart = std::min(url.find_first_of("/?#"), url.size());
    *this = UrlKey(url.substr(0, pathStart), url.substr(pathStart));
}

UrlKey::UrlKey(std::string_view site, std::string_view path)
    : m_text(ToLower(HostOf(site))), m_siteLength(m_text.size()) {
    if (path.starts_with('/')) path.remove_prefix(1);
    // The slash counts towards PathLength. A cut path therefore measures 256, which Add refuses,
    // while a lookup with it still matches shorter entries.
    if (!path.empty()) m_text += '/' + ToLower(path.substr(0, kLongestPart));
}

UrlTable::Entry* UrlTable::Add(const UrlKey& key) {
    if (key.SiteLength() == 0 || std::max(key.SiteLength(), key.PathLength()) > UrlKey::kLongestPart) return nullptr;
    // Created even without categories, because FindAtSite gives up on a site that has no entry.
    // The limit of 255 checked above lets longestPath fit in a uint8_t.
    Entry& site = m_entries[std::string(key.Text().substr(0, key.SiteLength()))];
    if (key.PathLength() == 0) return &site;
    site.longestPath = std::max(site.longestPath, static_cast<uint8_t>(key.PathLength()));
    return &m_entries[std::string(key.Text())];
}

bool UrlTable::Set(const UrlKey& key, UrlCategories categories) {
    Entry* const entry = Add(key);
    if (entry) entry->categories = categories;
    return entry != nullptr;
}

bool UrlTable::AddLine(std::string_view line) {
    // The URL ends at the first blank before any "#" is looked for, so a "#" inside the URL does
    // not start a comment.
    const std::string_view url = line.substr(0, line.find_first_of(" \t"));
    const auto categories = ParsePositions(SplitOnce(line.substr(url.size()), '#').first);
    Entry* const entry = categories ? Add(UrlKey(url)) : nullptr;
    if (!entry) return false;
    entry->categories = {entry->categories.value_or(UrlCategories{}).category1 | categories->category1, 0};
    return true;
}

UrlTable::BadLines UrlTable::AddList(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    BadLines bad;
    // Blank and comment lines are counted as well, so the number matches what a text editor shows.
    for (size_t number = 1; !text.empty(); ++number) {
        const std::string_view line = Trim(TakeTextLine(text));
        if (line.empty() || line.starts_with('#') || AddLine(line)) continue;
        if (bad.count++ == 0) bad.first = number;
    }
    return bad;
}

std::optional<UrlTable::Match> UrlTable::FindAtSite(std::string_view url, size_t siteLength) const {
    const auto site = m_entries.find(url.substr(0, siteLength));
    if (site == m_entries.end()) return std::nullopt;
    // The loop has no condition: it must return at path 0, before the unsigned counter would wrap.
    // Prefixes shrink by characters, not segments, so an entry for "/game" also matches "/games".
    for (size_t path = std::min<size_t>(site->second.longestPath, url.size() - siteLength);; --path) {
        const auto entry = path == 0 ? site : m_entries.find(url.substr(0, siteLength + path));
        if (entry != m_entries.end() && entry->second.categories)
            return Match{*entry->second.categories, siteLength, path};
        if (path == 0) return std::nullopt;
    }
}

std::optional<UrlTable::Match> UrlTable::Find(const UrlKey& key) const {
    const std::string_view url = key.Text();
    const size_t siteEnd = key.SiteLength();
    for (size_t start = siteEnd - std::min(siteEnd, UrlKey::kLongestPart); start < siteEnd; ++start) {
        if (start > 0 && url[start - 1] != '.') continue;
        if (const auto match = FindAtSite(url.substr(start), siteEnd - start)) return match;
    }
    return std::nullopt;
}

}  // namespace ql
