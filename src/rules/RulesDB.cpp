#include "rules/RulesDB.h"

#include <unistd.h>

#include "actions/ActionStorage.h"
#include "core/Options.h"
#include "core/Settings.h"
#include "core/Workspace.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/RatingList.h"

namespace ql {
namespace {

constexpr size_t kMegabyte = 1 << 20;
constexpr int32_t kMaxPageMegabytes = 200;
constexpr int32_t kDefaultMinFreeDiskPercent = 7;
constexpr int32_t kDefaultSessionTimeout = 60;
constexpr int32_t kDefaultMaxDroppedPackets = 200;

// Written back, so that the administrator finds it in the settings.
int32_t ReadOption(CRegProfile& settings, std::string_view name, int32_t fallback, int32_t (*mend)(int32_t) = nullptr) {
    constexpr std::string_view kSection = "Options";
    const int32_t stored = settings.GetInt(kSection, name, fallback);
    const int32_t value = mend ? mend(stored) : stored;
    if (value != stored || !settings.Has(kSection, name)) settings.WriteInt(kSection, name, value);
    return value;
}

int32_t PhysicalMegabytes() {
    return static_cast<int32_t>(static_cast<size_t>(sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE)) / kMegabyte);
}

void AddUrlBlocker(UrlBlocking& blocking, const CRule& rule) {
    if (rule.params.empty()) return;
    const CRuleParam& param = rule.params.front();
    if (rule.blockKind == BlockKind::UrlCategory) {
        blocking.categories.category1 |= param.number1;
        blocking.categories.category2 |= param.number2;
    } else if (rule.blockKind == BlockKind::ActiveContent) {
        blocking.activeContent.mask1 |= param.number1;
        blocking.activeContent.mask2 |= param.number2;
    } else if (rule.blockKind == BlockKind::UrlRating && param.ratingLevels) {
        MergeRatingLevels(blocking.ratingLevels, *param.ratingLevels);
    }
}

}  // namespace

CRulesDB::CRulesDB(const RulesContext& context)
    : m_context(context),
      m_file(context.workspace, context.settings),
      m_journal(context.workspace, m_file),
      m_set(context.network, context.driver) {}

void CRulesDB::PrepareFirstRun() {
    if (m_context.workspace.IsViewing()) return;
    const std::lock_guard lock(m_operationMutex);
    m_context.workspace.Prepare();
    StoreDefaultRulesPassword(m_context.settings);
    StoreDefaultAdminPassword(m_context.settings, m_context.coder);
    m_file.CreateIfMissing();
}

void CRulesDB::Initialize() {
    const std::lock_guard lock(m_operationMutex);
    Clear();
    ReadOptions();
    try {
        Load(*m_file.Open());
    } catch (const Error&) {
        Clear();
        throw;
    }
    CompileUrlBlockers();
    m_hasFtpService = m_set.services.FindBySessionType(SessionType::Ftp) != nullptr;
    ++m_revision;
}

void CRulesDB::Load(Database& database) {
    m_set.Load(database, m_context.coder);
    m_set.AddKnownStations(m_context.clients);
    m_set.AddKnownStations(m_context.servers);

    m_context.engines.InitURLCat();
    CUrlDB urls(database);
    if (!m_context.workspace.IsViewing()) urls.RefreshUserUrls(m_context.engines);
    urls.FileUserUrls(m_context.engines);
}

void CRulesDB::Unload() {
    const std::lock_guard lock(m_operationMutex);
    Clear();
}

void CRulesDB::Clear() {
    m_set.ClearLists();
    m_context.engines.UninitURLCat();
    CompileUrlBlockers();
    ++m_revision;
}

void CRulesDB::ReadOptions() {
    CRegProfile& settings = m_context.settings;
    const auto withinPageLimits = [](int32_t megabytes) { return std::clamp(megabytes, 1, kMaxPageMegabytes); };
    const int32_t pageMegabytes = ReadOption(settings, "TraceFileSize", PhysicalMegabytes() / 2, withinPageLimits);
    m_pageMemoryLimit = static_cast<size_t>(pageMegabytes) * kMegabyte;
    m_showHttpBinaries = ReadOption(settings, "DoNotShowHTTPBinaries", 1) == 0;
    m_minDiskSpace = ReadOption(settings, "MinDiskSpace", kDefaultMinFreeDiskPercent);
    ReadOption(settings, "SessionTimeout", kDefaultSessionTimeout,
               [](int32_t timeout) { return timeout == 0 ? 1 : timeout; });
    ReadOption(settings, "MaxDroppedPackets", kDefaultMaxDroppedPackets);
}

void CRulesDB::CompileUrlBlockers() {
    UrlBlocking blocking;
    for (const EventPtr& event : m_set.events.All()) {
        if (event->IsBlocking()) AddUrlBlocker(blocking, *event->GetRule());
    }
    m_urlCategoryMasks = blocking.categories;
    m_activeContentMasks = blocking.activeContent;
    const bool rated = !blocking.ratingLevels.IsEmpty();
    m_ratingLevels.Set(rated ? std::make_shared<const CRatingLevels>(std::move(blocking.ratingLevels)) : nullptr);
}

bool CRulesDB::ReloadAction(int32_t specId) {
    const std::lock_guard lock(m_operationMutex);
    try {
        m_set.actions.Reload({*m_file.Open(), m_context.coder}, specId);
        ++m_revision;
        return true;
    } catch (const Error& error) {
        TraceWrite("Error: ReloadAction - %s\r\n", error.what());
        return false;
    }
}

void CRulesDB::AddAllToDriver(std::optional<uint32_t> protocolMask) {
    const std::lock_guard lock(m_operationMutex);
    CaptureDriver& driver = m_context.driver;
    const bool emptied = driver.ResetServiceTable() && driver.ResetNetObjects() && driver.ResetCaptureFilters() &&
                         driver.ResetBlockFilters() && driver.ResetURLBlockFilters() &&
                         driver.ResetSMTPBlockFilters() && driver.ResetHTTPBlockFilters();
    if (!emptied) throw Error("Cannot load the rules into the capture driver, which is not open");

    m_set.netObjects.AddAllToDriver();
    // The addresses of a capture file are never looked up, so its names too must be learned from its DNS traffic.
    m_set.services.AddToDriver(driver, !m_context.options.activeDnsResolving || driver.ReadsOnlyFiles());
    m_set.filters.AddAllToDriver(driver);
    if (protocolMask) ExcludeServicesOutsideMask(driver, m_set.services, *protocolMask);
    m_set.events.AddAllToDriver(driver, m_context.options.defaultBlockMessage.Get());
    LoadURLBlockLists();
    PushStates();
}

void CRulesDB::LoadURLBlockLists() {
    UrlBlocking blocking{GetUrlCategoryMasks(), GetActiveContentMasks()};
    if (const auto levels = GetRatingLevels()) blocking.ratingLevels = *levels;
    if (blocking != UrlBlocking{}) CUrlDB(*m_file.Open()).LoadURLBlockLists(m_context.driver, blocking);
}

void CRulesDB::PushStates() {
    const std::lock_guard lock(m_pushMutex);
    DnsFlags dns = m_set.filters.PushStates(m_context.driver);
    m_dnsFiltered = dns;
    m_set.events.PushStates(m_context.driver, dns);
    m_dnsExcluded = dns;
}

bool CRulesDB::IsEventActive(EventId id) const {
    const EventPtr event = m_set.events.FindById(id);
    return event && event->IsEnabled();
}

bool CRulesDB::IsEventDeleted(EventId id) const {
    const EventPtr event = m_set.events.FindById(id);
    return !event || event->IsDeleted();
}

bool CRulesDB::IsEventBlockable(EventId id) const {
    const EventPtr event = m_set.events.FindById(id);
    return event && !event->IsDeleted() && event->GetRule()->service->IsBlockable();
}

bool CRulesDB::IsServiceBlockable(ServiceId id) const {
    const ServicePtr service = m_set.services.FindById(id);
    return service && service->IsBlockable();
}

LogonResult CRulesDB::CheckUser(std::string_view name, std::string_view password) const {
    if (IsAdministratorName(name)) return CheckAdminPassword(m_context.settings, m_context.coder, password);
    try {
        const std::optional<UserRow> user = FindUser(*m_file.Open(), name);
        if (!user) return LogonResult::UnknownUser;
        return user->HasPassword(password) ? LogonResult::Accepted : LogonResult::WrongPassword;
    } catch (const Error&) {
        return LogonResult::NoDatabase;
    }
}

bool CRulesDB::UserExists(std::string_view name) const {
    return IsAdministratorName(name) || TryFindUser(name).has_value();
}

std::vector<EventId> CRulesDB::GetUserEvents(std::string_view name) const {
    return TryFindUser(name).value_or(UserRow{}).events;
}

std::optional<UserRow> CRulesDB::TryFindUser(std::string_view name) const {
    try {
        return FindUser(*m_file.Open(), name);
    } catch (const Error&) {
        return std::nullopt;  // traced where it was raised
    }
}

bool CRulesDB::SetUserPassword(std::string_view name, std::string_view password) {
    if (IsAdministratorName(name)) return SetAdminPassword(m_context.settings, m_context.coder, password);
    const std::lock_guard lock(m_operationMutex);
    try {
        const std::unique_ptr<Database> database = m_file.Open();
        std::optional<UserRow> user = FindUser(*database, name);
        if (!user) return false;
        user->SetPassword(password);
        Transaction transaction(*database);
        user->WriteToDB(*database);
        transaction.Commit();
        return true;
    } catch (const Error& error) {
        TraceWrite("Error: SetUserPassword - %s\r\n", error.what());
        return false;
    }
}

}  // namespace ql
