#include "driver/CaptureDriver.h"

#include <algorithm>

#include "core/Trace.h"
#include "driver/Reader.h"
#include "platform/Error.h"
#include "platform/Locked.h"
#include "platform/ThreadTimes.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

// Blocking is a race, which the reader should not lose to the parsers.
constexpr int kReaderNice = -10;

}  // namespace

struct CaptureDriver::State {
    template <class Command>
    bool OnPath(Command command) {
        const auto held = lock.Take();
        if (path) command(*path);
        return path != nullptr;
    }

    template <class Command>
    bool OnTables(Command command) {
        return OnPath([&](FramePath& opened) { command(opened.Tables()); });
    }

    template <class Command>
    bool OnPolicies(Command command) {
        return OnTables([&](DriverTables& tables) { command(tables.policies); });
    }

    bool AddBlocker(Blocker blocker) {
        return OnPolicies([&](PolicyTable& table) { table.AddBlocker(std::move(blocker)); });
    }

    bool ResetBlockers(std::initializer_list<BlockerKind> kinds) {
        return OnPolicies([&](PolicyTable& table) { table.ResetBlockers(kinds); });
    }

    bool AddUrl(Ipv4Address server, std::string_view site, std::string_view urlPath, const UrlTraits& traits) {
        return OnTables([&](DriverTables& tables) { tables.urls.Add(server, site, urlPath, traits); });
    }

    bool Switch(std::atomic<bool>& mode, bool on) {
        if (!isOpen) return false;
        mode = on;
        return true;
    }

    DriverPanel panel;
    std::atomic<bool> isOpen = false;
    std::atomic<bool> readsOnlyFiles = false;
    Locked<std::array<MacAddress, kMaxAdapters>> addresses;
    PathLock lock;
    std::unique_ptr<FramePath> path;
    WorkerThread reader;
};

CaptureDriver::CaptureDriver() : m_state(std::make_unique<State>()) {}

CaptureDriver::~CaptureDriver() = default;

AdapterStatus CaptureDriver::OpenDriver(const std::vector<std::string>& adapterNames) {
    CloseDriver();
    if (adapterNames.empty()) throw Error("There is nothing to capture on: no network interface is up.");
    AdapterStatus status;
    auto adapters = OpenAdapters(adapterNames, status);
    if (!status.Check()) throw Error(status.DescribeFailures());
    OpenDriver(std::move(adapters));
    return status;
}

void CaptureDriver::OpenDriver(std::vector<std::unique_ptr<Adapter>> adapters) {
    CloseDriver();
    adapters.resize(kMaxAdapters);
    std::array<MacAddress, kMaxAdapters> addresses;
    std::ranges::transform(adapters, addresses.begin(),
                           [](const auto& adapter) { return adapter ? adapter->Address() : MacAddress{}; });
    m_state->addresses.Set(addresses);
    m_state->readsOnlyFiles = std::ranges::all_of(adapters, [](const auto& each) { return !each || each->IsFile(); });
    m_state->panel.ClearModes();

    const auto held = m_state->lock.Take();
    m_state->path = std::make_unique<FramePath>(std::move(adapters), m_state->panel);
    m_state->isOpen = true;
}

void CaptureDriver::CloseDriver() {
    StopTracing();
    const auto held = m_state->lock.Take();
    m_state->isOpen = false;
    m_state->path.reset();
}

bool CaptureDriver::IsOpen() const {
    return m_state->isOpen;
}

bool CaptureDriver::StartTracing(FrameSink& sink) {
    if (!IsOpen()) return false;
    StopTracing();
    m_state->panel.ClearCounters();
    m_state->reader = StartThread("GetInfo", [&state = *m_state, &sink](const std::stop_token& stop) {
        TraceWrite("GetInfo thread started. ID = %x, #%u\r\n", CurrentThreadId(), 0);
        if (!state.readsOnlyFiles) SetThreadNice(kReaderNice);
        Reader(*state.path, state.lock, state.panel, sink).Run(stop);
    });
    return true;
}

void CaptureDriver::StopTracing() {
    m_state->reader.Stop();
}

std::array<MacAddress, kMaxAdapters> CaptureDriver::GetAdapterInfo() const {
    return m_state->addresses.Get();
}

bool CaptureDriver::ReadsOnlyFiles() const {
    return m_state->readsOnlyFiles;
}

DriverStatistics CaptureDriver::GetDriverStatistics() const {
    const DriverPanel& panel = m_state->panel;
    return {.totalBytes = panel.totalBytes,
            .bytesToParse = panel.toParse.bytes,
            .sessionsToParse = panel.toParse.sessions,
            .bytesExcluded = panel.excluded.bytes,
            .sessionsExcluded = panel.excluded.sessions,
            .bytesStatisticsOnly = panel.statisticsOnly.bytes,
            .sessionsStatisticsOnly = panel.statisticsOnly.sessions};
}

bool CaptureDriver::SuspendCapture() {
    return m_state->Switch(m_state->panel.suspended, true);
}

bool CaptureDriver::ResumeCapture() {
    return m_state->Switch(m_state->panel.suspended, false);
}

bool CaptureDriver::SetMonitoredOnly(bool on) {
    return m_state->Switch(m_state->panel.monitoredOnly, on);
}

bool CaptureDriver::SetMonitoredOnlyNoDetection(bool on) {
    return m_state->Switch(m_state->panel.noDetection, on);
}

bool CaptureDriver::SetGVCPAgents(bool sniffUserNames) {
    return m_state->Switch(m_state->panel.sniffUserNames, sniffUserNames);
}

bool CaptureDriver::SetNetGameBlocking(NetGameMask games) {
    return m_state->OnTables([&](DriverTables& tables) { tables.games = games; });
}

bool CaptureDriver::UseAdapterSourceAddress() {
    return m_state->OnPath([](FramePath& path) { path.UseAdapterSourceAddress(); });
}

bool CaptureDriver::SetStealthBlocking() {
    return m_state->OnPath([](FramePath& path) { path.SetStealthBlocking(); });
}

bool CaptureDriver::ResetServiceTable() {
    return m_state->OnPolicies([](PolicyTable& table) { table.ResetServices(); });
}

bool CaptureDriver::AddService(const DRVSERVICE& service) {
    return m_state->OnPolicies([&](PolicyTable& table) { table.AddService(service); });
}

bool CaptureDriver::ResetNetObjects() {
    return m_state->OnPolicies([](PolicyTable& table) { table.EditNetObjects() = {}; });
}

bool CaptureDriver::AddNetObject(const NetObjectRecord& object) {
    return m_state->OnPolicies([&](PolicyTable& table) { table.EditNetObjects().Add(object); });
}

bool CaptureDriver::AddNetGroup(const NetGroupRecord& member) {
    return m_state->OnPolicies([&](PolicyTable& table) { table.EditNetObjects().AddMember(member); });
}

bool CaptureDriver::SetUserNetObjectAddress(int32_t objectId, Ipv4Address address, bool add) {
    if (add) return AddNetGroup({.groupId = objectId, .kind = DriverMemberKind::Address, .address = address});
    return m_state->OnPolicies([&](PolicyTable& table) { table.EditNetObjects().RemoveAddress(objectId, address); });
}

bool CaptureDriver::ResetCaptureFilters() {
    return m_state->OnPolicies([](PolicyTable& table) { table.ResetFilters(); });
}

bool CaptureDriver::AddCaptureFilter(const CaptureFilterRecord& filter) {
    return m_state->OnPolicies([&](PolicyTable& table) { table.AddFilter(filter); });
}

bool CaptureDriver::SetFilterStates(std::span<const FilterState> states) {
    return m_state->OnPolicies([&](PolicyTable& table) {
        for (const FilterState& state : states) table.SetFilterState(state);
    });
}

bool CaptureDriver::ResetBlockFilters() {
    return m_state->ResetBlockers({BlockerKind::Connection, BlockerKind::ProxyText});
}

bool CaptureDriver::ResetURLBlockFilters() {
    return m_state->ResetBlockers({BlockerKind::UrlCategory, BlockerKind::ActiveContent, BlockerKind::UrlRating}) &&
           m_state->OnTables([](DriverTables& tables) { tables.urls = {}; });
}

bool CaptureDriver::ResetSMTPBlockFilters() {
    return m_state->ResetBlockers({BlockerKind::SmtpSize});
}

bool CaptureDriver::ResetHTTPBlockFilters() {
    return m_state->ResetBlockers({BlockerKind::HttpSize});
}

bool CaptureDriver::AddBlockFilter(const BlockFilterRecord& blocker) {
    return m_state->AddBlocker({.kind = BlockerKind::Connection,
                                .eventId = blocker.eventId,
                                .clientId = blocker.clientId,
                                .serverId = blocker.serverId,
                                .serviceId = blocker.serviceId,
                                .passThrough = blocker.passThrough,
                                .text = blocker.text});
}

bool CaptureDriver::AddURLBlockFilter(const UrlBlockFilterRecord& blocker) {
    return m_state->AddBlocker(
        {.kind = blocker.kind,
         .eventId = blocker.eventId,
         .clientId = blocker.clientId,
         .serviceId = blocker.serviceId,
         .passThrough = blocker.passThrough,
         .text = blocker.text,
         .offence = {blocker.kind, blocker.mask1, blocker.mask2, std::make_shared<CRatingLevels>(blocker.levels)}});
}

bool CaptureDriver::AddTextBlockFilter(const TextBlockFilterRecord& blocker) {
    return m_state->AddBlocker({.kind = BlockerKind::ProxyText,
                                .eventId = blocker.eventId,
                                .clientId = blocker.clientId,
                                .passThrough = blocker.passThrough,
                                .text = blocker.text,
                                .scheme = blocker.scheme,
                                .hostEnding = blocker.hostEnding});
}

bool CaptureDriver::AddSMTPBlockFilter(const SmtpBlockFilterRecord& blocker) {
    return m_state->AddBlocker({.kind = BlockerKind::SmtpSize,
                                .eventId = blocker.eventId,
                                .clientId = blocker.clientId,
                                .serverId = blocker.serverId,
                                .passThrough = blocker.passThrough,
                                .sizeLimit = blocker.sizeLimit});
}

bool CaptureDriver::AddHTTPBlockFilter(const HttpBlockFilterRecord& blocker) {
    return m_state->AddBlocker({.kind = BlockerKind::HttpSize,
                                .eventId = blocker.eventId,
                                .clientId = blocker.clientId,
                                .serverId = blocker.serverId,
                                .serviceId = blocker.serviceId,
                                .passThrough = blocker.passThrough,
                                .sizeLimit = blocker.sizeLimit});
}

bool CaptureDriver::SetBlockerStates(std::span<const BlockerState> states) {
    return m_state->OnPolicies([&](PolicyTable& table) {
        for (const BlockerState& state : states) table.SetBlockerState(state);
    });
}

bool CaptureDriver::AddCategoryURL(Ipv4Address server, std::string_view site, std::string_view path, uint32_t category1,
                                   uint32_t category2) {
    return m_state->AddUrl(server, site, path, {BlockerKind::UrlCategory, category1, category2});
}

bool CaptureDriver::AddActiveURL(Ipv4Address server, std::string_view site, std::string_view path, uint32_t mask1,
                                 uint32_t mask2) {
    return m_state->AddUrl(server, site, path, {BlockerKind::ActiveContent, mask1, mask2});
}

bool CaptureDriver::AddRatedURL(Ipv4Address server, std::string_view site, std::string_view path,
                                const CRatingLevels& levels) {
    return m_state->AddUrl(server, site, path,
                           {.kind = BlockerKind::UrlRating, .levels = std::make_shared<CRatingLevels>(levels)});
}

bool CaptureDriver::AddDynBlocker(const DynBlockerRecord& connection) {
    return m_state->OnTables([&](DriverTables& tables) {
        tables.dynBlockers.FindOrAdd({connection.client, connection.server}, Clock::Monotonic()) = connection.client;
    });
}

bool CaptureDriver::SendPacket(uint8_t adapter, ByteView frame) {
    bool sent = false;
    m_state->OnPath([&](FramePath& path) { sent = path.SendPacket(adapter, frame); });
    return sent;
}

}  // namespace ql
