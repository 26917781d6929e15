// Which categories a URL belongs to: the user's own entries, over a list that the administrator supplies.
#pragma once

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "engines/UrlCategories.h"
#include "engines/UrlTable.h"
#include "platform/File.h"

namespace ql {

/// Callable from any thread.
class UrlCategoryEngine {
public:
    /// The path may be empty. A list that cannot be read is traced and counts as empty. False when already started.
    bool Start(const Path& listFile);
    /// Forgets the user's entries. The list is kept for a Start that finds its file unchanged.
    void Stop();

    UrlCategories Find(std::string_view url) const;
    bool SetUserEntry(std::string_view site, std::string_view path, UrlCategories categories);

private:
    struct FileVersion {
        Path path;
        std::filesystem::file_time_type time;
        uintmax_t size = 0;

        bool operator==(const FileVersion&) const = default;
    };

    std::mutex m_startMutex;
    std::optional<FileVersion> m_listVersion;

    mutable std::shared_mutex m_mutex;
    bool m_started = false;
    UrlTable m_list;
    UrlTable m_userEntries;
};

}  // namespace ql
