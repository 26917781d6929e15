// The operations of CRulesDB that turn a session into policy.
#include "actions/kinds/ActionBlock.h"
#include "core/Options.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/define/Definition.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

// Shared by the blockers for connections and proxies, whereas the URL blocker passes its own
// action name.
constexpr std::string_view kBlockActionName = "Block+Log";
constexpr std::string_view kBlockerName = "Quenderlane Defined %s Blocker -%d";
constexpr std::string_view kBlockingRuleName = "%s - Quenderlane Defined Rule Type for blocking (%d)";

// Each recipe is filled by position, so the order must follow EventRecipe. The first format names
// the rule and the second the event. Here both take the service's name and then the number, while
// those of kUrlBlocker take the number alone. A recipe that leaves out the type gets
// EventType::General.
constexpr EventRecipe kLogger{
    Condition::SessionEnd, BlockKind::None, "%s - Quenderlane Defined Rule Type for logging (%d)",
    "Quenderlane Defined %s Log Rule - %d", "This event was defined by \"Define new event\" option"};
constexpr EventRecipe kBlocker{Condition::SessionEnd, BlockKind::Connection, kBlockingRuleName, kBlockerName,
                               "This event was defined by \"Define new blocker\" option"};
constexpr EventRecipe kActionBlocker{Condition::SessionEnd, BlockKind::Connection, kBlockingRuleName, kBlockerName,
                                     "This event was defined by \"Action define blocker\" option"};
constexpr EventRecipe kProxyBlocker{Condition::UrlHost, BlockKind::ProxyText,
                                    "%s - Quenderlane Defined Rule Type for proxy blocking (%d)", kBlockerName,
                                    "This event was defined by \"Define new proxy blocker\" option"};
constexpr EventRecipe kUrlBlocker{Condition::UrlCategory,
                                  BlockKind::UrlCategory,
                                  "URL blocking - Quenderlane Defined Rule Type (%d)",
                                  "Quenderlane Defined URL Blocker - %d",
                                  "This event was defined by \"Define new URL blocker\" option",
                                  EventType::Url};

// The client is resolved before the server, and both may add rows to the definition's transaction.
// With a model event, a side given as "no particular station" takes that event's own side.
Sides DefineSides(Definition& definition, StationChoice client, StationChoice server, const EventPtr& event = nullptr) {
    Sides sides{definition.DefineNetworkObject(client, StationSide::Client, event),
                definition.DefineNetworkObject(server, StationSide::Server, event)};
    // A server given as 0 that still came out as kAnyStationId gets an any-station object of its
    // own. The client has no such step and keeps kAnyStationId.
    if (sides.server == kAnyStationId && server == StationChoice(0)) sides.server = definition.DefineAnyStation();
    return sides;
}

/// Kept for the thread that asked, so that a window can say why its definition failed.
thread_local std::string t_lastFailure;

/// A blocker names a service that exists: a bare port would make one that no parser follows as the session's did.
ServicePtr BlockedServiceOf(Definition& definition, const CServicesTable& services, ServiceChoice choice) {
    // Only a bare port is looked up among the existing services. Other choices go to
    // DefineService, which may add a service. The throw leaves the steps before Commit, so an
    // unknown port changes no policy.
    if (const ServicePort* port = std::get_if<ServicePort>(&choice)) {
        const ServicePtr service = services.FindByPort(port->protocol, port->port);
        if (!service) throw Error(Format("Error: cannot find service by port %d in DefineNewBlocker.", port->port));
        return service;
    }
    return definition.DefineService(choice);
}

// The sides are compared by id, so a blocker with a wider side does not count as covering a
// particular pair of stations. One that is disabled, has a pass-through or is limited in time does
// not count either.
bool AlwaysBlocks(const CQZEvent& event, Sides sides, ServiceId service) {
    return event.IsEnabled() && event.IsBlocking() && !event.HasBlockPassThrough() &&
           event.GetRule()->blockKind == BlockKind::Connection && event.IsForService(service) &&
           event.GetClient()->Id() == sides.client && event.GetServer()->Id() == sides.server &&
           event.GetEffeTim().IsAlways();
}

}  // namespace

// Runs the steps and the commit under m_operationMutex, so definitions follow one another. The
// steps must therefore not call an operation that takes the same mutex, such as AddCategorizedUrl.
// An Error from a step or from Commit becomes a trace line, the text for LastFailure and a false
// result; other exceptions pass through to the caller.
bool CRulesDB::Define(std::string_view operation, const std::function<void(Definition&)>& steps) {
    const std::lock_guard lock(m_operationMutex);
    t_lastFailure.clear();
    try {
        Definition definition(operation, m_file, m_set, m_context);
        steps(definition);
        // A state pushed between listing an event and sending it would be lost on the driver, and never repeated.
        std::unique_lock pushLock(m_pushMutex);
        const EventPtr event = definition.Commit();
        // Released before OnPolicyChanged, so that neither the callback nor PushStates starts with
        // this lock held. m_operationMutex stays locked through both, so the callback must not
        // start another definition on this thread.
        pushLock.unlock();
        OnPolicyChanged(event);
        return true;
    } catch (const Error& error) {
        TraceWrite("%s\r\n", error.what());
        t_lastFailure = error.what();
        return false;
    }
}

// Ask on the thread that ran the operation, since another thread sees its own text. It is empty
// after a success, because Define, AddCategorizedUrl and SaveUserUrls clear it as they start.
std::string CRulesDB::LastFailure() {
    return t_lastFailure;
}

// The revision rises before the callback runs, so a listener that asks for it gets the new one.
// Without an event, as after ExcludeService, the callback is skipped but the states are still
// pushed.
void CRulesDB::OnPolicyChanged(const EventPtr& event) {
    ++m_revision;
    const auto eventsChanged = m_eventsChanged.Get();
    if (event && eventsChanged) eventsChanged(event->GetRule()->service->parser.parserId);
    PushStates();
}

bool CRulesDB::DefineNewEvent(StationChoice server, StationChoice client, ServiceChoice service, bool logContent) {
    return Define("DefineNewEvent", [&](Definition& definition) {
        // This operation takes the server first and DefineSides the client first. Both have the
        // same type, so a swapped pair would compile and reverse the rule.
        const Sides sides = DefineSides(definition, client, server);
        const ServicePtr logged = definition.DefineService(service);
        definition.DefineEvent(kLogger, sides, *logged, definition.DefineLogAction(logContent), {});
    });
}

bool CRulesDB::ExcludeService(StationChoice server, StationChoice client, ServiceChoice service) {
    return Define("ExcludeService", [&](Definition& definition) {
        const Sides sides = DefineSides(definition, client, server);
        definition.DefineFilter(sides, *definition.DefineService(service));
    });
}

bool CRulesDB::DefineNewBlocker(StationId client, StationId server, EventId event, ServiceChoice blocked) {
    return Define("DefineNewBlocker", [&](Definition& definition) {
        // Both 0 and kNoEvent mean that there is no model. Any other id must exist, or FindEvent
        // throws. The model supplies the sides that were left open and the effective time.
        const EventPtr model = event == 0 || event == kNoEvent ? nullptr : definition.FindEvent(event);
        const ServicePtr service = BlockedServiceOf(definition, m_set.services, blocked);
        const Sides sides = DefineSides(definition, client, server, model);
        definition.DefineEvent(kBlocker, sides, *service, definition.DefineBlockAction(kBlockActionName),
                               model ? model->GetEffeTim() : CEffeTim{});
    });
}

bool CRulesDB::ActionDefineBlocker(StationId client, StationId server, ServiceId service, std::string_view message) {
    return Define("ActionDefineBlocker", [&](Definition& definition) {
        // There is no model event here to supply a missing side, so both stations must be
        // particular ones.
        if (IsNoStation(client) || IsNoStation(server)) throw Error("Error: ActionDefineBlocker - unknown station.");
        const ServicePtr blocked = definition.DefineService(service);
        const Sides sides = DefineSides(definition, client, server);
        // This return leaves only the steps. Define still commits and answers true, so asking
        // twice for the same blocker succeeds without a second event.
        if (m_set.events.FindIf([&](const CQZEvent& event) { return AlwaysBlocks(event, sides, service); })) return;

        // The text is handed over even if it is the default message, so DefineBlockAction never
        // takes its path for a blocker without a message.
        const std::string text = ChooseBlockingMessage(message, m_context.options.defaultBlockMessage.Get());
        definition.DefineEvent(kActionBlocker, sides, *blocked, definition.DefineBlockAction(kBlockActionName, text),
                               {});
    });
}

bool CRulesDB::DefineNewProxyBlocker(EventId event, StationId client, StationId server, ProxyScheme scheme,
                                     std::string_view hostEnding) {
    return Define("DefineNewProxyBlocker", [&](Definition& definition) {
        const EventPtr model = definition.FindEvent(event);
        // A site reached through a proxy is known by name only: the frames go to whatever server the event covers.
        const std::optional<StationInfo> site = m_context.servers.GetStation(server);
        // A site with a zero address becomes kNoStation, which makes DefineSides use the model's
        // server. A site with an address, or a station that the table does not know, stays as
        // given.
        const Sides sides = DefineSides(definition, client, site && site->ip.IsZero() ? kNoStation : server, model);
        const RuleParamRow param{
            .type = ParamType::ProxyHost, .number1 = static_cast<uint32_t>(scheme), .string = std::string(hostEnding)};
        definition.DefineEvent(kProxyBlocker, sides, *model->GetRule()->service,
                               definition.DefineBlockAction(kBlockActionName), model->GetEffeTim(), {param});
    });
}

// The URL is categorised before Define starts, because each of the two takes m_operationMutex for
// itself. If the definition then fails, for instance because the event is missing, the URL keeps
// its new categories.
bool CRulesDB::DefineNewURLBlocker(EventId event, StationId client, const CategorizedUrl& url) {
    // A blocker whose URL the file lost would be gone at the next start, though the operator was told it was defined.
    if (!AddCategorizedUrl(url, true)) return false;
    return Define("DefineNewURLBlocker", [&](Definition& definition) {
        const EventPtr model = definition.FindEvent(event, "DefineURLBlocker");
        // The server is left at kAnyStationId, as the categories in the parameter decide what is
        // blocked and not the address.
        const Sides sides{.client = definition.DefineNetworkObject(client, StationSide::Client, model)};
        const RuleParamRow param{ParamType::Categories, url.categories.category1, url.categories.category2};
        definition.DefineEvent(kUrlBlocker, sides, *model->GetRule()->service,
                               definition.DefineBlockAction("Block it and Log it"), model->GetEffeTim(), {param});
    });
}

bool CRulesDB::AddCategorizedUrl(const CategorizedUrl& url, bool sendToDriver) {
    const std::lock_guard lock(m_operationMutex);
    t_lastFailure.clear();
    CUrlEntry entry{.site = HostOfUrl(url.host),
                    .path = NormalisePath(url.path),
                    .addresses = url.addresses,
                    .categories = url.categories,
                    .userDefined = true};
    // Asked before UpdateSiteURLList puts the operator's categories in place, since the engines
    // could otherwise answer with those. SaveUserUrls goes back to these defaults when an entry is
    // released.
    entry.defaultCategories = m_context.engines.GetURLCategories(entry.GetURL());
    const auto [category1, category2] = url.categories;
    m_context.engines.UpdateSiteURLList(entry.site, entry.path, url.categories);
    if (sendToDriver) {
        // The driver gets one address here: the first, or a default-constructed one if none is
        // known.
        const Ipv4Address server = url.addresses.empty() ? Ipv4Address{} : url.addresses.front();
        m_context.driver.AddCategoryURL(server, entry.site, entry.path, category1, category2);
    }

    // The operator's categories hold for this run even when the file cannot keep them.
    bool filed = true;
    try {
        CUrlDB(*m_file.Open()).SetUrl(entry, CUrlDB::Addresses::AddFirst);
    } catch (const Error& error) {
        t_lastFailure = Format("Error: the URL %s could not be written to the URLs table of Rules.mdb: %s",
                               entry.GetURL(), error.what());
        TraceWrite("%s\r\n", t_lastFailure);
        filed = false;
    }
    // Bits are only added, even when the file could not be written: a mask of 0101 and a category
    // of 0010 give 0111.
    const UrlCategories masks = m_urlCategoryMasks;
    m_urlCategoryMasks = UrlCategories{masks.category1 | category1, masks.category2 | category2};
    return filed;
}

namespace {

/// Where no address is known the site alone serves.
void SendToDriver(CaptureDriver& driver, const CUrlEntry& entry, UrlCategories categories) {
    std::vector<Ipv4Address> addresses = entry.addresses;
    // The added default address makes the loop run once for an entry without addresses. An entry
    // with two addresses is sent twice.
    if (addresses.empty()) addresses.emplace_back();
    for (const Ipv4Address address : addresses) {
        driver.AddCategoryURL(address, entry.site, entry.path, categories.category1, categories.category2);
    }
}

}  // namespace

bool CRulesDB::FileUserUrl(const CUrlEntry& entry) {
    return SaveUserUrls({.removed = {}, .set = {entry}, .released = {}});
}

// The file comes first and the running state second, the reverse of AddCategorizedUrl. The changes
// share one transaction, so an Error on any entry returns before the engines or the driver hear of
// a single one.
bool CRulesDB::SaveUserUrls(const UserUrlChanges& changes) {
    const std::lock_guard lock(m_operationMutex);
    t_lastFailure.clear();
    try {
        const std::unique_ptr<Database> database = m_file.Open();
        Transaction transaction(*database);
        CUrlDB urls(*database);
        // Removals come before the new entries, so that a URL that is both removed and set again
        // ends up in the file. The ids in `removed` touch the file only; the running categories
        // are reset through `released`.
        for (const int32_t id : changes.removed) urls.DeleteUrl(id);
        for (CUrlEntry entry : changes.set) {
            entry.userDefined = true;
            urls.SetUrl(entry, CUrlDB::Addresses::Replace);
        }
        transaction.Commit();
    } catch (const Error& error) {
        t_lastFailure = Format("Error: the URL list of Rules.mdb could not be written: %s", error.what());
        TraceWrite("%s\r\n", t_lastFailure);
        return false;
    }
    // Released entries go before the set ones, so a URL found in both ends with the operator's
    // categories and not the defaults.
    for (const CUrlEntry& entry : changes.released) {
        m_context.engines.UpdateSiteURLList(entry.site, entry.path, entry.defaultCategories);
        SendToDriver(m_context.driver, entry, entry.defaultCategories);
    }
    for (const CUrlEntry& entry : changes.set) {
        m_context.engines.UpdateSiteURLList(entry.site, entry.path, entry.categories);
        SendToDriver(m_context.driver, entry, entry.categories);
    }
    return true;
}

// Takes no lock and catches nothing, so an Error from opening or reading reaches the caller. The
// database is a temporary that lives until the list has been read.
std::vector<CUrlEntry> CRulesDB::ReadUserUrls() const {
    return CUrlDB(*m_file.Open()).ReadUserUrls();
}

bool CRulesDB::EnableEvent(EventId id, bool enable) {
    const std::lock_guard lock(m_operationMutex);
    const EventPtr event = m_set.events.FindById(id);
    if (!event || event->IsDeleted()) return false;
    try {
        // The column holds the opposite of the argument, hence the negation. If no row has the id,
        // that is only traced and the running event is still switched; an Error returns before the
        // event is touched.
        if (m_file.Open()->Execute("UPDATE Events SET Disabled = ? WHERE Id = ?", {!enable, id}) == 0) {
            TraceWrite("Seek error for event ID %d in EnableEvent\r\n", id);
        }
    } catch (const Error& error) {
        TraceWrite("Error: EnableEvent - %s\r\n", error.what());
        return false;
    }
    event->Enable(enable);
    OnPolicyChanged(event);
    return true;
}

}  // namespace ql
