/*
 * Answers category lookups from two tables, the supplied list and the user's entries, while the
 * engine is started. One mutex lets a single Start run at a time and guards the remembered file
 * version; the shared mutex guards the started flag and both tables. The list is parsed under the
 * first alone, so a slow file does not hold up lookups.
 */
#include "engines/UrlCategoryEngine.h"

#include "core/Trace.h"
#include "platform/Error.h"

namespace ql {
namespace {

UrlTable ReadList(const Path& file) {
    UrlTable table;
    if (file.empty()) {
        TraceWrite("No URL category list is set: only the sites filed by the user have categories.");
    } else if (const auto bytes = ReadFile(file); !bytes) {
        TraceWrite("Cannot read the URL category list %s: %s", file.string(), ErrorText());
    } else if (const auto bad = table.AddList(AsText(*bytes)); bad.count > 0) {
        TraceWrite("Skipped %d bad lines of the URL category list %s; the first is line %d.", bad.count, file.string(),
                   bad.first);
    }
    return table;
}

}  // namespace

bool UrlCategoryEngine::Start(const Path& listFile) {
    const std::lock_guard starting(m_startMutex);
    if (const std::shared_lock lock(m_mutex); m_started) return false;

    std::error_code ignored;
    // For a missing file both calls return fixed error values, so its absence is a version too and
    // is not read again until the file appears.
    const FileVersion version{listFile, last_write_time(listFile, ignored), file_size(listFile, ignored)};
    std::optional<UrlTable> list;
    if (m_listVersion != version) list = ReadList(listFile);
    m_listVersion = version;

    const std::lock_guard lock(m_mutex);
    // The old table ends up in `list`, which is declared before the lock and so is freed after the
    // unlock.
    if (list) std::swap(m_list, *list);
    m_started = true;
    return true;
}

void UrlCategoryEngine::Stop() {
    const std::lock_guard lock(m_mutex);
    m_started = false;
    m_userEntries = {};
}

UrlCategories UrlCategoryEngine::Find(std::string_view url) const {
    const UrlKey key(url);
    const std::shared_lock lock(m_mutex);
    if (!m_started) return {};
    const auto own = m_userEntries.Find(key);
    const auto listed = m_list.Find(key);
    // The user's entry wins a tie. With a user entry for example.com and a listed
    // example.com/games, the URL example.com/games/x takes the listed one, whose path is longer.
    if (own && !(listed && listed->IsCloserThan(*own))) return own->categories;
    return listed ? listed->categories : UrlCategories{};
}

bool UrlCategoryEngine::SetUserEntry(std::string_view site, std::string_view path, UrlCategories categories) {
    const std::lock_guard lock(m_mutex);
    return m_started && m_userEntries.Set(UrlKey(site, path), categories);
}

}  // namespace ql
