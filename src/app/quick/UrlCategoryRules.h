// The URL of a shown web page as the category dialogs file it: under categories in the user's URL list, or as the
// subject of a URL blocker. The dialogs only gather the choices and call these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Records.h"
#include "engines/UrlCategories.h"
#include "rules/RulesDB.h"

namespace ql {

class CStationTable;
class CTextTable;

/// The page's URL and its server.
struct UrlSubject {
    std::string url;  ///< as shown
    std::string site;
    std::string path;
    StationId server = 0;
    Ipv4Address serverIp{};
    /// The server's name is final, so that its other addresses can be looked up.
    bool serverResolved = false;
};

/// With `ownHost` the record's host is a text, else a server station; `server` is the session's.
UrlSubject SubjectOfUrl(const UrlRecord& url, bool ownHost, StationId server, const CStationTable& servers,
                        const CTextTable& texts);

/// The categories of the rows that are checked, by list position.
UrlCategories CategoriesOfRows(const std::vector<bool>& checked);
bool HasCategory(UrlCategories categories, size_t position);

/// Files the page's site and path under the chosen categories for those addresses; `defaults` are what the category
/// engine said when the dialog opened. Returns why it failed, or nothing.
std::optional<std::string> FileUrlCategories(CRulesDB& rules, const UrlSubject& subject,
                                             std::vector<Ipv4Address> addresses, UrlCategories chosen,
                                             UrlCategories defaults);

/// The clients that a URL blocker may cover: the session's own, and the event's client object.
struct UrlBlockerClients {
    std::vector<std::string> names;  ///< index 0 the station, 1 the event's object
    int first = 0;
    int last = 0;
};
UrlBlockerClients ClientsOfUrlBlocker(const CRulesDB& rules, EventId event, StationId client,
                                      const CStationTable& clients);

}  // namespace ql
