#include "driver/tables/UrlList.h"

namespace ql {
namespace {

// Traffic makes the list grow.
constexpr size_t kMostKeys = 1'000'000;

// Only tells the content scan to look at categories; it names nothing that a page holds.
constexpr uint32_t kScanByCategoryBit = 0x200;

// An entry with a site is filed twice: for requests that name a host, and by address for those that name none.
enum class Filed : char { UnderSite, UnderAddress, UnderAddressOfSite };

std::string Origin(BlockerKind kind, Filed filed, std::string_view name) {
    std::string origin{static_cast<char>(kind), static_cast<char>(filed), static_cast<char>(name.size())};
    return origin.append(name);
}

std::string Origin(BlockerKind kind, Filed filed, Ipv4Address address) {
    return Origin(kind, filed, AsText(address.bytes));
}

std::string SiteOf(std::string_view url) {
    return HostOfUrl(url).substr(0, kMaxUrlHost);
}

bool Offends(const UrlTraits& entry, const UrlTraits& offence) {
    if (offence.kind == BlockerKind::UrlRating) return ReachesRatingLevels(*entry.levels, *offence.levels);
    const uint32_t ignored = offence.kind == BlockerKind::ActiveContent ? kScanByCategoryBit : 0;
    return (entry.mask1 & offence.mask1 & ~ignored) != 0 || (entry.mask2 & offence.mask2) != 0;
}

}  // namespace

void UrlList::Add(Ipv4Address server, std::string_view site, std::string_view path, const UrlTraits& traits) {
    const std::string host = SiteOf(site);
    const std::string normalPath = NormalisePath(path);
    if (!host.empty()) Put(Origin(traits.kind, Filed::UnderSite, host) + normalPath, traits);
    Put(Origin(traits.kind, host.empty() ? Filed::UnderAddress : Filed::UnderAddressOfSite, server) + normalPath,
        traits);
}

void UrlList::Put(const std::string& key, const UrlTraits& traits) {
    if (m_entries.size() < kMostKeys || m_entries.contains(key)) m_entries.insert_or_assign(key, traits);
}

bool UrlList::Hits(const RequestUrl& request, Ipv4Address server, const UrlTraits& offence) const {
    const std::string siteOrigin = request.host.empty() ? Origin(offence.kind, Filed::UnderAddressOfSite, server)
                                                        : Origin(offence.kind, Filed::UnderSite, SiteOf(request.host));
    return HitsUnder(siteOrigin, request.path, offence) ||
           HitsUnder(Origin(offence.kind, Filed::UnderAddress, server), request.path, offence);
}

bool UrlList::HitsUnder(const std::string& origin, std::string_view path, const UrlTraits& offence) const {
    const std::string key = origin + std::string(path);
    const auto hitsUpTo = [&](size_t pathLength) {
        const auto entry = m_entries.find(std::string_view(key).substr(0, origin.size() + pathLength));
        return entry != m_entries.end() && Offends(entry->second, offence);
    };
    if (hitsUpTo(path.size())) return true;
    if (offence.kind != BlockerKind::UrlCategory) return false;

    // A category entry for a folder covers all below it.
    for (size_t slash = path.find('/'); slash != path.npos; slash = path.find('/', slash + 1)) {
        if (hitsUpTo(slash + 1)) return true;
    }
    return false;
}

}  // namespace ql
