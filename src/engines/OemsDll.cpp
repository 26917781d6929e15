/*
 * Passes each call on to the URL category, active content or virus code, and holds nothing itself
 * but the two engines and a reference to the settings. File and folder settings are looked up anew
 * at each call that needs them, so no path is cached here. URL lookups find something only between
 * InitURLCat and UninitURLCat, while virus scans load what they need on demand.
 */
#include "engines/OemsDll.h"

#include "core/Settings.h"
#include "engines/ActiveContent.h"
#include "engines/UrlCategoryEngine.h"
#include "engines/VirusEngine.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "ContentLists";

Path SignatureFolder(const CRegProfile& settings) {
    return settings.GetString(kSection, "VirusSignatures");
}

Path CategoryFile(const CRegProfile& settings) {
    return settings.GetString(kSection, "UrlCategories");
}

}  // namespace

// Only a reference to the settings is kept, so they must outlive this object.
COemsDll::COemsDll(const CRegProfile& settings)
    : m_settings(settings), m_urls(std::make_unique<UrlCategoryEngine>()), m_viruses(std::make_unique<VirusEngine>()) {}

// Defined here because the header only forward-declares both engines, and unique_ptr needs the
// complete types to delete them.
COemsDll::~COemsDll() = default;

bool COemsDll::InitURLCat() {
    return m_urls->Start(CategoryFile(m_settings));
}

void COemsDll::UninitURLCat() {
    m_urls->Stop();
}

UrlCategories COemsDll::GetURLCategories(std::string_view url) const {
    return m_urls->Find(url);
}

// One shared category is enough: found bits 0x2 against wanted bits 0x6 give true.
bool COemsDll::TestURLForCategories(std::string_view url, UrlCategories wanted) const {
    return m_urls->Find(url).Intersects(wanted);
}

bool COemsDll::UpdateSiteURLList(std::string_view site, std::string_view path, UrlCategories categories) {
    return m_urls->SetUserEntry(site, path, categories);
}

std::optional<ContentCheckResult> COemsDll::FCEL_CheckBufferContent(const ContentCheckResult& request,
                                                                    std::string_view reply) {
    return FindActiveContentInReply(request, reply);
}

VirusScanResult COemsDll::AvScan(std::string_view content, bool unpackArchives) {
    return m_viruses->Scan(SignatureFolder(m_settings), content, unpackArchives);
}

void COemsDll::AvVirInfo(const VirusVisitor& visit) {
    VirusEngine::ListViruses(SignatureFolder(m_settings), visit);
}

void COemsDll::AvUninit() {
    m_viruses->Unload();
}

bool COemsDll::HasCategoryList() const {
    const Path file = CategoryFile(m_settings);
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code ignored;
    return !file.empty() && is_regular_file(file, ignored);
}

std::optional<Seconds> COemsDll::GetAPITime(ContentList list) const {
    if (list == ContentList::Viruses) return VirusEngine::SignatureTime(SignatureFolder(m_settings));
    // What is built in, or not wanted, is never out of date.
    const Path file = list == ContentList::Urls ? CategoryFile(m_settings) : Path();
    // An empty path stands for active content or an unset URL list and yields the current time. A
    // list that is named but missing yields nothing, through FileTime.
    return file.empty() ? Clock::Now() : FileTime(file);
}

void COemsDll::Unload() {
    AvUninit();
    UninitURLCat();
}

}  // namespace ql
