// The URL lists of the rules database: categorized URLs with their addresses, pages with active content, rated pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RatingLevels.h"
#include "engines/UrlCategories.h"
#include "platform/Address.h"

namespace ql {

class CaptureDriver;
class COemsDll;
class Database;

struct CUrlEntry {
    int32_t id = 0;
    std::string site{};
    std::string path{};
    std::vector<Ipv4Address> addresses{};
    UrlCategories categories{};
    UrlCategories defaultCategories{};  ///< what the category engine says without the user's entry
    bool userDefined = false;

    std::string GetURL() const { return "http://" + site + path; }
};

/// The two words that say which kinds of active content are meant.
struct ContentMasks {
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;

    bool operator==(const ContentMasks&) const = default;
};

/// What the blocking events ask for, all taken together.
struct UrlBlocking {
    UrlCategories categories{};
    ContentMasks activeContent{};
    CRatingLevels ratingLevels{};

    bool operator==(const UrlBlocking&) const = default;
};

/// Works on an open rules database. Sites and paths compare without case. Everything throws DatabaseError.
class CUrlDB {
public:
    enum class Addresses { AddFirst, Replace };

    explicit CUrlDB(Database& database) : m_database(database) {}

    std::optional<CUrlEntry> SeekUrl(std::string_view site, std::string_view path) const;
    std::optional<CUrlEntry> SeekId(int32_t id) const;

    /// Adds the entry with all its addresses, or updates the one of its site and path. An entry that is the user's
    /// stays so, and keeps its default categories.
    void SetUrl(const CUrlEntry& entry, Addresses addresses);
    /// A URL that a session has found; false when it cannot be split.
    bool AddUrlText(std::string_view url, Ipv4Address server, UrlCategories categories);
    /// A user's folder takes along the entries below it that are not the user's and have its categories.
    bool DeleteUrl(int32_t id);

    /// Both skip a row that is there already.
    void AddActiveUrl(Ipv4Address server, std::string_view path, ContentMasks masks);
    void AddRatedUrl(Ipv4Address server, std::string_view path, const CRatingLevels& levels);

    /// The user's entries with their addresses, by id, read in one query.
    std::vector<CUrlEntry> ReadUserUrls() const;

    /// Asks the engine anew for the default categories of the user's entries; before FileUserUrls tells it of them.
    void RefreshUserUrls(const COemsDll& engines);
    void FileUserUrls(COemsDll& engines) const;
    /// Sends the driver the entries that some blocker asks for.
    void LoadURLBlockLists(CaptureDriver& driver, const UrlBlocking& blocking) const;

private:
    std::vector<CUrlEntry> UserUrls() const;
    void AddAddress(int32_t id, Ipv4Address address);
    void DeleteEntry(int32_t id);

    Database& m_database;
};

}  // namespace ql
