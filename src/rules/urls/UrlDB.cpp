#include "rules/urls/UrlDB.h"

#include "core/Ascii.h"
#include "core/Trace.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/RuleCodes.h"
#include "rules/db/Columns.h"
#include "rules/urls/UrlText.h"

namespace ql {
namespace {

constexpr ByteColumns kPageAddress{.prefix = "IP"};

std::vector<Ipv4Address> ReadAddresses(const Database& database, int32_t id) {
    std::vector<Ipv4Address> addresses;
    Rows rows = database.QueryNamed("UrlIpAddresses", "SELECT * FROM UrlIpAddresses WHERE UrlId = ?", {id});
    while (rows.Next()) addresses.push_back(ReadAddress(rows));
    return addresses;
}

std::vector<CUrlEntry> ReadEntries(const Database& database, std::string_view condition, const SqlValues& values) {
    std::vector<CUrlEntry> entries;
    for (Rows rows = database.QueryNamed("URLs", Format("SELECT * FROM URLs WHERE %s", condition), values);
         rows.Next();) {
        entries.push_back(
            {.id = rows.Int("Id"),
             .site = rows.Text("Site"),
             .path = rows.Text("Path"),
             .addresses = ReadAddresses(database, rows.Int("Id")),
             .categories = {ReadWord(rows, "Category1"), ReadWord(rows, "Category2")},
             .defaultCategories = {ReadWord(rows, "DefaultCategory1"), ReadWord(rows, "DefaultCategory2")},
             .userDefined = rows.Bool("UserDefined")});
    }
    return entries;
}

std::optional<CUrlEntry> First(std::vector<CUrlEntry> entries) {
    return entries.empty() ? std::nullopt : std::optional(std::move(entries.front()));
}

Columns DefaultColumns(UrlCategories defaults) {
    return {{"DefaultCategory1", defaults.category1}, {"DefaultCategory2", defaults.category2}, {"UserDefined", true}};
}

void InsertUnlessPresent(Database& database, std::string_view table, const Columns& columns) {
    std::string condition = "1";
    SqlValues values;
    for (const ColumnValue& column : columns) {
        condition += Format(" AND %s = ?", column.name);
        values.push_back(column.value);
    }
    if (!database.QueryInt(Format("SELECT 1 FROM %s WHERE %s", table, condition), values)) {
        InsertRow(database, table, columns);
    }
}

void SendCategoryUrls(const Database& database, CaptureDriver& driver, UrlCategories wanted) {
    const SqlValues masks{wanted.category1, wanted.category2};
    for (CUrlEntry& entry : ReadEntries(database, "Category1 & ? OR Category2 & ?", masks)) {
        // The site alone serves where no address is known.
        if (entry.addresses.empty()) entry.addresses.emplace_back();
        for (const Ipv4Address address : entry.addresses) {
            driver.AddCategoryURL(address, entry.site, entry.path, entry.categories.category1,
                                  entry.categories.category2);
        }
    }
}

void SendActiveUrls(const Database& database, CaptureDriver& driver, ContentMasks wanted) {
    Rows rows = database.QueryNamed("ActiveURLs", "SELECT * FROM ActiveURLs WHERE Mask1 & ? OR Mask2 & ?",
                                    {wanted.mask1 & ~ContentFlag::kAppletBehaviour, wanted.mask2});
    while (rows.Next()) {
        driver.AddActiveURL(ReadAddress(rows, kPageAddress), "", rows.Text("Path"), ReadWord(rows, "Mask1"),
                            ReadWord(rows, "Mask2"));
    }
}

void SendRatedUrls(const Database& database, CaptureDriver& driver, const CRatingLevels& wanted) {
    if (wanted.IsEmpty()) return;
    for (Rows rows = ReadTable(database, "RatedURLs"); rows.Next();) {
        const std::optional<CRatingLevels> levels = ParseRatingLevels(rows.Text("Rating"));
        if (!levels) {
            TraceWrite("Error: Invalid Rating of %s in RatedURLs Table.\r\n", rows.Text("Path"));
        } else if (ReachesRatingLevels(*levels, wanted)) {
            driver.AddRatedURL(ReadAddress(rows, kPageAddress), "", rows.Text("Path"), *levels);
        }
    }
}

}  // namespace

std::optional<CUrlEntry> CUrlDB::SeekUrl(std::string_view site, std::string_view path) const {
    return First(ReadEntries(m_database, "Site = ? COLLATE NOCASE AND Path = ? COLLATE NOCASE", {site, path}));
}

std::optional<CUrlEntry> CUrlDB::SeekId(int32_t id) const {
    return First(ReadEntries(m_database, "Id = ?", {id}));
}

std::vector<CUrlEntry> CUrlDB::UserUrls() const {
    return ReadEntries(m_database, "UserDefined <> 0", {});
}

std::vector<CUrlEntry> CUrlDB::ReadUserUrls() const {
    std::vector<CUrlEntry> entries;
    Rows rows = m_database.QueryNamed(
        "URLs",
        "SELECT URLs.Id, URLs.Site, URLs.Path, URLs.Category1, URLs.Category2, URLs.DefaultCategory1, "
        "URLs.DefaultCategory2, UrlIpAddresses.UrlId AS AddressOf, UrlIpAddresses.Byte1, UrlIpAddresses.Byte2, "
        "UrlIpAddresses.Byte3, UrlIpAddresses.Byte4 FROM URLs LEFT JOIN UrlIpAddresses ON UrlIpAddresses.UrlId = "
        "URLs.Id "
        "WHERE URLs.UserDefined <> 0 ORDER BY URLs.Id");
    // In the order of the columns above.
    enum : int { kId, kSite, kPath, kCategory1, kCategory2, kDefault1, kDefault2, kAddressOf, kByte1 };
    const auto word = [&rows](int position) { return static_cast<uint32_t>(rows.Int64At(position)); };
    while (rows.Next()) {
        const auto id = static_cast<int32_t>(rows.Int64At(kId));
        if (entries.empty() || entries.back().id != id) {
            entries.push_back({.id = id,
                               .site = rows.TextAt(kSite),
                               .path = rows.TextAt(kPath),
                               .addresses = {},
                               .categories = {word(kCategory1), word(kCategory2)},
                               .defaultCategories = {word(kDefault1), word(kDefault2)},
                               .userDefined = true});
        }
        if (rows.IsNullAt(kAddressOf)) continue;
        Ipv4Address address;
        for (int index = 0; index < 4; ++index)
            address.bytes[index] = static_cast<uint8_t>(rows.Int64At(kByte1 + index));
        entries.back().addresses.push_back(address);
    }
    return entries;
}

void CUrlDB::SetUrl(const CUrlEntry& entry, Addresses addresses) {
    Transaction transaction(m_database);
    const std::optional<CUrlEntry> old = SeekUrl(entry.site, entry.path);

    const bool becomesUsers = entry.userDefined && !(old && old->userDefined);
    Columns columns = becomesUsers ? DefaultColumns(entry.defaultCategories) : Columns{};
    columns.push_back({"Category1", entry.categories.category1});
    columns.push_back({"Category2", entry.categories.category2});
    if (!old) columns.insert(columns.end(), {{"Site", entry.site}, {"Path", entry.path}});
    int32_t id = old ? old->id : kUnsavedId;
    SaveRow(m_database, "URLs", id, columns);

    if (!old || addresses == Addresses::Replace) {
        DeleteRows(m_database, "UrlIpAddresses", "UrlId", id);
        for (const Ipv4Address address : entry.addresses) AddAddress(id, address);
    } else if (!entry.addresses.empty()) {
        AddAddress(id, entry.addresses.front());
    }
    transaction.Commit();
}

void CUrlDB::AddAddress(int32_t id, Ipv4Address address) {
    Columns columns{{"UrlId", id}};
    AddBytes(columns, address.bytes);
    InsertUnlessPresent(m_database, "UrlIpAddresses", columns);
}

bool CUrlDB::AddUrlText(std::string_view url, Ipv4Address server, UrlCategories categories) {
    const std::optional<SiteAndPath> parts = SplitUrl(url);
    if (!parts) return false;
    // A session may have seen the page before the user filed it anew; the user's word stands.
    if (const auto old = SeekUrl(parts->site, parts->path); old && old->userDefined) categories = old->categories;
    SetUrl({.site = parts->site, .path = parts->path, .addresses = {server}, .categories = categories},
           Addresses::AddFirst);
    return true;
}

bool CUrlDB::DeleteUrl(int32_t id) {
    Transaction transaction(m_database);
    const std::optional<CUrlEntry> entry = SeekId(id);
    if (!entry) return false;
    DeleteEntry(id);
    if (entry->userDefined && entry->path.ends_with('/')) {
        for (const CUrlEntry& other : ReadEntries(m_database, "Site = ? COLLATE NOCASE", {entry->site})) {
            const bool derived = !other.userDefined && other.categories == entry->categories;
            if (derived && StartsWithNoCase(other.path, entry->path)) DeleteEntry(other.id);
        }
    }
    transaction.Commit();
    return true;
}

void CUrlDB::DeleteEntry(int32_t id) {
    DeleteRows(m_database, "UrlIpAddresses", "UrlId", id);
    DeleteRows(m_database, "URLs", "Id", id);
}

void CUrlDB::AddActiveUrl(Ipv4Address server, std::string_view path, ContentMasks masks) {
    Columns columns{{"Path", path}, {"Mask1", masks.mask1}, {"Mask2", masks.mask2}};
    AddBytes(columns, server.bytes, kPageAddress);
    InsertUnlessPresent(m_database, "ActiveURLs", columns);
}

void CUrlDB::AddRatedUrl(Ipv4Address server, std::string_view path, const CRatingLevels& levels) {
    Columns columns{{"Path", path}, {"Rating", FormatRatingLevels(levels)}};
    AddBytes(columns, server.bytes, kPageAddress);
    InsertUnlessPresent(m_database, "RatedURLs", columns);
}

void CUrlDB::RefreshUserUrls(const COemsDll& engines) {
    std::optional<Transaction> transaction;
    for (CUrlEntry& entry : UserUrls()) {
        const UrlCategories defaults = engines.GetURLCategories(entry.GetURL());
        if (defaults == entry.defaultCategories) continue;
        if (!transaction) transaction.emplace(m_database);
        SaveRow(m_database, "URLs", entry.id, DefaultColumns(defaults));
    }
    if (transaction) transaction->Commit();
}

void CUrlDB::FileUserUrls(COemsDll& engines) const {
    for (const CUrlEntry& entry : UserUrls()) engines.UpdateSiteURLList(entry.site, entry.path, entry.categories);
}

void CUrlDB::LoadURLBlockLists(CaptureDriver& driver, const UrlBlocking& blocking) const {
    SendCategoryUrls(m_database, driver, blocking.categories);
    SendActiveUrls(m_database, driver, blocking.activeContent);
    SendRatedUrls(m_database, driver, blocking.ratingLevels);
}

}  // namespace ql
