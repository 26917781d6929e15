// The one door to the content engines: URL categories, active content and viruses. Each starts on first use, and one
// that lacks its list or library leaves the others working.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engines/ContentCheckResult.h"
#include "engines/UrlCategories.h"
#include "engines/VirusReport.h"
#include "platform/Clock.h"

namespace ql {

class CRegProfile;
class UrlCategoryEngine;
class VirusEngine;

enum class ContentList : uint8_t { Viruses = 0, ActiveContent = 1, Urls = 2 };

/// Callable from any thread.
class COemsDll {
public:
    /// The settings name the signature folder and the category list; they are read whenever an engine starts.
    explicit COemsDll(const CRegProfile& settings);
    ~COemsDll();

    /// Starts the category engine, reading the list if it has changed. False when it is already started.
    bool InitURLCat();
    /// Stops it and forgets the user's entries.
    void UninitURLCat();
    /// No categories for a URL that is not listed, and while the engine is stopped.
    UrlCategories GetURLCategories(std::string_view url) const;
    bool TestURLForCategories(std::string_view url, UrlCategories wanted) const;
    /// Files the URLs that begin with site and path under the user's categories. False while the engine is stopped.
    bool UpdateSiteURLList(std::string_view site, std::string_view path, UrlCategories categories);

    /// What was both asked for and found in a whole, de-chunked HTTP reply; nothing when that is nothing.
    static std::optional<ContentCheckResult> FCEL_CheckBufferContent(const ContentCheckResult& request,
                                                                     std::string_view reply);

    /// These two may first load the signatures, which takes long: they are for the virus check's thread.
    VirusScanResult AvScan(std::string_view content, bool unpackArchives);
    /// Calls `visit` for each detectable virus until it answers false.
    void AvVirInfo(const VirusVisitor& visit);
    /// A scan that is under way ends undisturbed; the next one loads the signatures anew.
    void AvUninit();

    /// Whether a category list is named and there; without one only the sites that the user files have categories.
    bool HasCategoryList() const;

    /// When a list was last updated; nothing when there is none. Starts no engine.
    std::optional<Seconds> GetAPITime(ContentList list) const;

    /// Returns every engine to its state before the first use.
    void Unload();

private:
    const CRegProfile& m_settings;
    std::unique_ptr<UrlCategoryEngine> m_urls;
    std::unique_ptr<VirusEngine> m_viruses;
};

}  // namespace ql
