// The driver blocks a request before anybody has seen its page. So a page that a blocking rule objects to is put on
// the driver's URL list when its exchange ends, and the next request for it is refused.
#include "protocols/http/HTTPSession.h"

#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/RulesDB.h"

namespace ql {
namespace {

/// The outermost folder of the URL's path up to which the categories stay the same; else the path itself.
std::string WidestPathLike(RequestUrl url, UrlCategories categories, const COemsDll& engines) {
    std::string widest = url.path;
    for (size_t slash = url.path.rfind('/'); slash != std::string::npos; slash = url.path.rfind('/')) {
        url.path.resize(slash + 1);
        if (engines.GetURLCategories(url.Text()) != categories) break;
        widest = url.path;
        url.path.pop_back();
    }
    return widest;
}

}  // namespace

void HTTPSession::OnClose() {
    // What was written on while memory was short is read back from the log: the rest joins it there, so that a search
    // passes over the borders.
    if (Data().InMemory().First() > 0) WriteOn();
    if (!IsGet() || !HasReply() || !Url()) return;
    const RequestUrl& url = *m_found->url;
    ListBlockedCategory(url);
    ListActiveContent(url);
    ListBlockedRating(url);
}

void HTTPSession::ListBlockedCategory(const RequestUrl& url) {
    const UrlCategories blocked = m_web.rules.GetUrlCategoryMasks();
    if (!blocked.Any() || !Categories().Intersects(blocked)) return;
    const UrlCategories categories = Categories();
    m_web.driver.AddCategoryURL(Endpoints().server.ip, url.host, WidestPathLike(url, categories, m_web.engines),
                                categories.category1, categories.category2);
}

void HTTPSession::ListActiveContent(const RequestUrl& url) {
    const ContentMasks blocked = m_web.rules.GetActiveContentMasks();
    const auto [flags, detail] = CheckActiveContent({blocked.mask1, blocked.mask2});
    if (((flags & blocked.mask1) | (detail & blocked.mask2)) == 0) return;
    const Ipv4Address server = Endpoints().server.ip;
    m_web.rules.Journal().WriteEntry(JournalEntryType::ActiveContent, server, flags, detail, url.path);
    m_web.driver.AddActiveURL(server, url.host, url.path, flags, detail);
}

void HTTPSession::ListBlockedRating(const RequestUrl& url) {
    const std::shared_ptr<const CRatingLevels> blocked = m_web.rules.GetRatingLevels();
    if (!blocked || blocked->IsEmpty() || !ReachesRatingLevels(Ratings(), *blocked)) return;
    const Ipv4Address server = Endpoints().server.ip;
    m_web.rules.Journal().WriteRatedUrl(server, url.path, Ratings());
    m_web.driver.AddRatedURL(server, url.host, url.path, Ratings());
}

/// What the reply holds of the kinds that are blocked.
ContentFlags HTTPSession::CheckActiveContent(ContentFlags blocked) {
    const auto find = [this](ContentFlags wanted) {
        return FindActiveContent(UnpackContentFlags(wanted)).value_or(ContentFlags{});
    };
    ContentFlags found;
    if ((blocked.flags & ContentFlag::kAppletBehaviour) != 0) {
        found.detail = find({ContentFlag::kAppletBehaviour, blocked.detail}).detail;
    }
    uint32_t wanted = blocked.flags & ~ContentFlag::kAppletBehaviour;
    if (found.detail != 0) wanted |= ContentFlag::kApplet;
    if (wanted != 0) found.flags = find({wanted, 0}).flags & wanted;
    return found;
}

}  // namespace ql
