#include "app/quick/UrlCategoryRules.h"

#include "core/Trace.h"
#include "rules/urls/UrlText.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"

namespace ql {

UrlSubject SubjectOfUrl(const UrlRecord& url, bool ownHost, StationId server, const CStationTable& servers,
                        const CTextTable& texts) {
    UrlSubject subject{.server = server};
    const std::string host = ownHost ? texts.GetText(url.host) : servers.GetNameById(url.host);
    subject.url = Format("%s%s:%d%s", texts.GetText(url.scheme), host, +url.port, texts.GetText(url.path));
    if (const std::optional<SiteAndPath> parts = SplitUrl(subject.url)) {
        subject.site = parts->site;
        subject.path = parts->path;
    }
    if (const std::optional<StationInfo> station = servers.GetStation(server)) {
        subject.serverIp = station->ip;
        subject.serverResolved = station->resolved;
    }
    return subject;
}

UrlCategories CategoriesOfRows(const std::vector<bool>& checked) {
    UrlCategories categories;
    for (size_t position = 0; position < checked.size(); ++position) {
        if (!checked[position]) continue;
        uint32_t& word = position < 32 ? categories.category1 : categories.category2;
        word |= 1U << (position % 32);
    }
    return categories;
}

bool HasCategory(UrlCategories categories, size_t position) {
    const uint32_t word = position < 32 ? categories.category1 : categories.category2;
    return (word >> (position % 32) & 1U) != 0;
}

std::optional<std::string> FileUrlCategories(CRulesDB& rules, const UrlSubject& subject,
                                             std::vector<Ipv4Address> addresses, UrlCategories chosen,
                                             UrlCategories defaults) {
    if (subject.site.empty()) return "The page has no site to file.";
    const CUrlEntry entry{.site = subject.site,
                          .path = subject.path,
                          .addresses = std::move(addresses),
                          .categories = chosen,
                          .defaultCategories = defaults,
                          .userDefined = true};
    if (rules.FileUserUrl(entry)) return std::nullopt;
    return CRulesDB::LastFailure();
}

UrlBlockerClients ClientsOfUrlBlocker(const CRulesDB& rules, EventId event, StationId client,
                                      const CStationTable& clients) {
    UrlBlockerClients offered{.names = {clients.GetNameById(client)}};
    const EventPtr found = rules.Events().FindById(event);
    if (!found) {
        TraceWrite("Error: Cannot find event by ID in DefURLBlock, ID:%d\r\n", event);
        return offered;
    }
    const CNetObject& object = *found->GetClient();
    if (object.IsDeleted()) return offered;
    offered.names.push_back(object.Name());
    offered.last = 1;
    if (object.IsSingleStation()) offered.first = 1;
    return offered;
}

}  // namespace ql
