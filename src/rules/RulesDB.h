// The rules engine: holds the policy of the rules database in memory, and keeps the file, the memory and the capture
// driver in step.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <variant>

#include "engines/UrlCategories.h"
#include "platform/Locked.h"
#include "rules/RuleSet.h"
#include "rules/db/RulesFile.h"
#include "rules/db/Users.h"
#include "rules/urls/UrlDB.h"
#include "rules/urls/UrlJournal.h"

namespace ql {

class COemsDll;
class Definition;
class Options;
enum class ProxyScheme : uint32_t;

/// What the rules work with. All of it outlives them.
struct RulesContext {
    CRegProfile& settings;
    const Options& options;
    const Workspace& workspace;
    const CKTAStrCrypt& coder;
    const CMyNetwork& network;
    const CStationTable& clients;
    const CStationTable& servers;
    CaptureDriver& driver;
    COemsDll& engines;
};

/// A station of the client or the server table, or an address. The ids 0 and -1 are no particular station.
using StationChoice = std::variant<StationId, Ipv4Address>;

struct ServicePort {
    IpProtocol protocol = IpProtocol::Tcp;
    uint16_t port = 0;
};
/// A port that no service covers gets a new one.
using ServiceChoice = std::variant<ServiceId, SessionType, ServicePort>;

struct CategorizedUrl {
    std::string host;
    std::string path;
    std::vector<Ipv4Address> addresses;
    UrlCategories categories;
};

/// What the editor of the user's URL list changes.
struct UserUrlChanges {
    std::vector<int32_t> removed;  ///< ids of stored entries that go
    std::vector<CUrlEntry> set;    ///< new and changed entries, with all their addresses
    /// The URLs that are no longer the user's: the engine and the driver return to their default categories.
    std::vector<CUrlEntry> released;
};

/// Every operation may be called from any thread. Those that open the file take some 25 ms and run one at a time;
/// the lookups and accessors never wait for them.
class CRulesDB {
public:
    explicit CRulesDB(const RulesContext& context);

    /// Makes what a first run lacks: the folders, the file, its password setting and the administrator's password.
    /// Does nothing in a viewed workspace. Throws Error.
    void PrepareFirstRun();
    /// Loads the policy anew; not while tracing. Throws Error, saying why, and leaves the lists empty.
    void Initialize();
    void Unload();
    void ReadOptions();
    /// Reads the action of a built-in alert anew. False when the file cannot be read.
    bool ReloadAction(int32_t specId);

    /// Empties the open driver's tables, then sends it the whole policy, the URL lists and all active states. With a
    /// mask (the statistics test mode) only the services of its session types are captured. Throws Error.
    void AddAllToDriver(std::optional<uint32_t> protocolMask = std::nullopt);
    /// Tells the driver which filters and events have come into force or left it. Due every minute.
    void PushStates();
    /// Called, on the changing thread, when the events of a parser have changed while the rules are loaded.
    void SetEventsChangedHandler(std::function<void(ParserId)> handler) { m_eventsChanged.Set(std::move(handler)); }

    const CParserList& Parsers() const { return m_set.parsers; }
    const CServicesTable& Services() const { return m_set.services; }
    CNetObjectList& NetObjects() { return m_set.netObjects; }
    const CActionList& Actions() const { return m_set.actions; }
    const CRuleList& Rules() const { return m_set.rules; }
    const CEventTable& Events() const { return m_set.events; }
    const CFilterTable& Filters() const { return m_set.filters; }
    CUrlJournal& Journal() { return m_journal; }
    const RulesFile& GetFile() const { return m_file; }
    /// Grows whenever the policy in memory changes.
    uint64_t Revision() const { return m_revision; }

    bool ShowHttpBinaries() const { return m_showHttpBinaries; }
    /// In megabytes.
    int32_t GetMinDiskSpace() const { return m_minDiskSpace; }
    /// The bytes that captured frames may fill while they wait.
    size_t GetPageMemoryLimit() const { return m_pageMemoryLimit; }
    /// What the blocking events of the three URL kinds ask for, all taken together. No levels: no rating blocker.
    UrlCategories GetUrlCategoryMasks() const { return m_urlCategoryMasks; }
    ContentMasks GetActiveContentMasks() const { return m_activeContentMasks; }
    std::shared_ptr<const CRatingLevels> GetRatingLevels() const { return m_ratingLevels.Get(); }
    bool HasFtpService() const { return m_hasFtpService; }
    /// Filtered: an enabled filter names DNS. Excluded: and no event logs it.
    bool GetDnsFiltered(bool tcp) const { return tcp ? m_dnsFiltered.load().tcp : m_dnsFiltered.load().udp; }
    bool GetDnsExcluded(bool tcp) const { return tcp ? m_dnsExcluded.load().tcp : m_dnsExcluded.load().udp; }

    /// Null when there is none; then the alert is not raised.
    ActionPtr FindActionBySpecId(int32_t specId) const { return m_set.actions.FindBySpecId(specId); }
    ActionPtr GetNewStationAction() const { return m_set.actions.GetNewStationAction(); }
    ActionPtr GetOverloadAction() const { return m_set.actions.GetOverloadAction(); }
    ActionPtr GetLowDiskAction() const { return m_set.actions.GetLowDiskAction(); }
    ActionPtr GetContentAlertAction() const { return m_set.actions.GetContentAlertAction(); }

    /// Neither deleted nor disabled.
    bool IsEventActive(EventId id) const;
    /// True for an unknown event too.
    bool IsEventDeleted(EventId id) const;
    bool IsEventBlockable(EventId id) const;
    bool IsServiceBlockable(ServiceId id) const;

    /// Definitions made from a session. Each acts at once; one that fails is traced, answers false, and changes neither
    /// the file nor the running rules. The event ids 0 and -1 are no event; with an event, "no particular station"
    /// means that event's own side.
    bool DefineNewEvent(StationChoice server, StationChoice client, ServiceChoice service, bool logContent);
    bool ExcludeService(StationChoice server, StationChoice client, ServiceChoice service);
    /// Blocks the session's own service, at the event's times. A port that no service covers is refused.
    bool DefineNewBlocker(StationId client, StationId server, EventId event, ServiceChoice service);
    /// Both stations must be known. True, and nothing is added, when an equal blocker is enabled already.
    bool ActionDefineBlocker(StationId client, StationId server, ServiceId service, std::string_view message);
    bool DefineNewProxyBlocker(EventId event, StationId client, StationId server, ProxyScheme scheme,
                               std::string_view hostEnding);
    /// The URL keeps its categories even when the blocker fails. A URL that the file could not keep defines no blocker.
    bool DefineNewURLBlocker(EventId event, StationId client, const CategorizedUrl& url);
    /// Files the URL in the category engine, the file and, if asked, the driver. False, with the URL in force for this
    /// run all the same, when the file could not be written.
    bool AddCategorizedUrl(const CategorizedUrl& url, bool sendToDriver);
    /// Files the URL as the user's with exactly its addresses; the first time it becomes the user's it keeps its
    /// default categories. Then the category engine and the driver learn of it. False, with nothing changed, when the
    /// file cannot be written.
    bool FileUserUrl(const CUrlEntry& entry);
    /// Writes the user's URL list in one transaction; only once it is committed do the engine and the driver learn of
    /// it. False, with nothing changed, when it cannot be written.
    bool SaveUserUrls(const UserUrlChanges& changes);
    /// Throws Error.
    std::vector<CUrlEntry> ReadUserUrls() const;
    bool EnableEvent(EventId id, bool enable);
    /// Why the calling thread's last definition failed, as the trace log has it.
    static std::string LastFailure();

    /// For the administrator as for the other users. No password is the empty one.
    LogonResult CheckUser(std::string_view name, std::string_view password) const;
    bool UserExists(std::string_view name) const;
    /// The events that a user other than the administrator may see; none on any failure.
    std::vector<EventId> GetUserEvents(std::string_view name) const;
    bool SetUserPassword(std::string_view name, std::string_view password);

private:
    void Load(Database& database);
    void CompileUrlBlockers();
    void Clear();
    void LoadURLBlockLists();
    std::optional<UserRow> TryFindUser(std::string_view name) const;
    /// Runs the steps in one transaction and, when it is committed, puts what they made into force.
    bool Define(std::string_view operation, const std::function<void(Definition&)>& steps);
    void OnPolicyChanged(const EventPtr& event);

    const RulesContext m_context;
    const RulesFile m_file;
    CUrlJournal m_journal;
    RuleSet m_set;

    std::mutex m_operationMutex;
    std::mutex m_pushMutex;
    Locked<std::function<void(ParserId)>> m_eventsChanged;
    std::atomic<uint64_t> m_revision = 0;

    std::atomic<bool> m_showHttpBinaries = false;
    std::atomic<int32_t> m_minDiskSpace = 0;
    std::atomic<size_t> m_pageMemoryLimit = 0;
    std::atomic<UrlCategories> m_urlCategoryMasks;
    std::atomic<ContentMasks> m_activeContentMasks;
    Locked<std::shared_ptr<const CRatingLevels>> m_ratingLevels;
    std::atomic<bool> m_hasFtpService = true;
    std::atomic<DnsFlags> m_dnsFiltered;
    std::atomic<DnsFlags> m_dnsExcluded;
};

}  // namespace ql
