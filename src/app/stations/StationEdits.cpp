#include "app/stations/StationEdits.h"

#include <algorithm>
#include <map>

#include "app/workspace/WorkspaceData.h"
#include "core/Format.h"

namespace ql {
namespace {

constexpr std::string_view kNotResolved = "not resolved";

CStationTable& TableOf(WorkspaceData& data, StationSide side) {
    return side == StationSide::Client ? data.clients : data.servers;
}

const CStationTable& TableOf(const WorkspaceData& data, StationSide side) {
    return side == StationSide::Client ? data.clients : data.servers;
}

StationSide Other(StationSide side) {
    return side == StationSide::Client ? StationSide::Server : StationSide::Client;
}

bool IsInternal(const CMyNetwork& network, Ipv4Address ip) {
    return CountsAsInternal(network.Classify(ip));
}

/// The first inside station of each of the MACs, as a lookup by MAC would find it, in one pass over the table.
std::map<MacAddress, StationInfo> InsideStationsOf(const CStationTable& table, const CMyNetwork& network,
                                                   std::vector<MacAddress> macs) {
    std::ranges::sort(macs);
    std::map<MacAddress, StationInfo> found;
    for (StationRow& row : table.ChangesSince(0).rows) {
        const MacAddress mac = row.station.mac;
        if (mac.IsZero() || found.contains(mac) || !std::ranges::binary_search(macs, mac)) continue;
        if (IsInternal(network, row.station.ip)) found.emplace(mac, std::move(row.station));
    }
    return found;
}

/// In both trees, the top level of the orderings that begin with the station's side.
struct StationOrderings {
    Ordering sessions;
    Ordering blocks;
};
constexpr StationOrderings kOrderings[] = {
    {SessionsOrdering::kClients, BlocksOrdering::kClientServerBlocker},
    {SessionsOrdering::kServers, BlocksOrdering::kServerClientBlocker},
};

void EraseStationData(WorkspaceData& data, StationSide side, StationId id, MacChangeOutcome& outcome) {
    const StationOrderings orderings = kOrderings[static_cast<size_t>(side)];
    for (const auto& [store, ordering] :
         {std::pair{&data.trees.Sessions(), orderings.sessions}, std::pair{&data.trees.Blocks(), orderings.blocks}}) {
        const DeleteResult result = store->DeleteStationNode(ordering, id);
        outcome.deletedSessions += result.deleted;
        outcome.keptSessions += result.kept;
    }
}

}  // namespace

StationTexts DescribeStation(const CMyNetwork& network, Ipv4Address ip, MacAddress mac, const std::string& name) {
    const bool internal = IsInternal(network, ip);
    StationTexts texts{.mac = internal ? mac.ToString() : "External site",
                       .ip = internal && network.Definition().dynamicIpAssignment ? "Dynamic" : ip.ToString(),
                       .name = name};
    if (texts.name == texts.ip || texts.name == ip.ToString()) texts.name = kNotResolved;
    return texts;
}

bool MacChangeSubject::IsKnown() const {
    return std::ranges::any_of(tables, [](const InTable& table) { return table.id != kNoStation; });
}

bool MacChangeSubject::IsRouter() const {
    return std::ranges::any_of(tables, [](const InTable& table) { return table.id != kNoStation && table.router; });
}

bool MacChangeSubject::ErasesData() const {
    return std::ranges::any_of(tables, [](const InTable& table) { return table.id != kNoStation && !table.keyedByIp; });
}

MacChangeSubject DescribeForMacChange(WorkspaceData& data, Ipv4Address ip, MacAddress mac) {
    MacChangeSubject subject{.ip = ip, .mac = mac};
    const bool internal = IsInternal(data.network, ip);
    const bool dynamic = data.network.Definition().dynamicIpAssignment;
    std::string name;
    for (const StationSide side : {StationSide::Server, StationSide::Client}) {
        CStationTable& table = TableOf(data, side);
        const StationId id = table.FindStation(ip, mac);
        const std::optional<StationInfo> station = table.GetStation(id);
        if (!station || station->name == kUnknownStationName) continue;
        MacChangeSubject::InTable& known = subject.tables[static_cast<size_t>(side)];
        known.id = id;
        known.router = internal && table.CheckRouter(station->mac, station->ip, false);
        known.keyedByIp = !dynamic || !internal;
        if (name.empty()) name = station->name;
    }
    subject.texts = DescribeStation(data.network, ip, mac, name);
    return subject;
}

MacChangeRefusal CheckMacChange(const WorkspaceData& data, const MacChangeSubject& subject, MacAddress newMac) {
    using enum MacChangeRefusal;
    if (data.workspace.IsViewing()) return ViewedWorkspace;
    if (!subject.IsKnown()) return Unknown;
    if (subject.IsRouter()) return Router;
    if (newMac == subject.mac) return Unchanged;
    if (newMac.IsZero()) return Zero;
    if (newMac == kBroadcastMac) return Broadcast;
    for (const StationSide side : {StationSide::Client, StationSide::Server}) {
        const MacChangeSubject::InTable& known = subject.In(side);
        if (known.id == kNoStation || known.keyedByIp) continue;
        const std::optional<StationInfo> holder = TableOf(data, side).GetDNSName(newMac);
        if (holder && holder->id != known.id) return TakenByOther;
    }
    return None;
}

std::string RefusalText(MacChangeRefusal refusal) {
    switch (refusal) {
        case MacChangeRefusal::None:
            return {};
        case MacChangeRefusal::ViewedWorkspace:
            return "Quenderlane-3 is running in a view-only mode.\nYour changes will not be saved.";
        case MacChangeRefusal::Router:
            return "MAC address of the router station can't be changed manually. To change MAC address first select "
                   "clear workspace, (\"Clear station information\" option). Then the MAC address of the router "
                   "station will be automatically set as appropriate.";
        case MacChangeRefusal::Unknown:
            return "The station is no longer known.";
        case MacChangeRefusal::Unchanged:
            return "The station has this MAC address already.";
        case MacChangeRefusal::Zero:
            return "A station's MAC address can't be 00:00:00:00:00:00.";
        case MacChangeRefusal::Broadcast:
            return "A station's MAC address can't be the broadcast address FF:FF:FF:FF:FF:FF.";
        case MacChangeRefusal::TakenByOther:
            return "Another station has this MAC address.";
    }
    return {};
}

MacChangeOutcome ChangeStationMac(WorkspaceData& data, const MacChangeSubject& subject, MacAddress newMac) {
    MacChangeOutcome outcome{.refusal = CheckMacChange(data, subject, newMac)};
    if (outcome.refusal != MacChangeRefusal::None) return outcome;
    for (const StationSide side : {StationSide::Server, StationSide::Client}) {
        const MacChangeSubject::InTable& known = subject.In(side);
        if (known.id == kNoStation) continue;
        CStationTable& table = TableOf(data, side);
        if (known.keyedByIp) {
            table.SetMac(known.id, newMac);
            continue;
        }
        const std::optional<StationInfo> station = table.GetStation(known.id);
        if (!station) continue;
        EraseStationData(data, side, known.id, outcome);
        table.DeleteStation(known.id);
        const StationId made = table.AddStation({.ip = subject.ip, .mac = newMac});
        if (made != kNoStation && station->name != subject.ip.ToString()) table.SetName(made, station->name);
    }
    return outcome;
}

std::optional<NicknameSubject> DescribeForNickname(WorkspaceData& data, StationSide side, StationId id) {
    const std::optional<StationInfo> station = TableOf(data, side).GetStation(id);
    if (!station) return std::nullopt;
    NicknameSubject subject{.side = side, .id = id, .ip = station->ip, .mac = station->mac};
    subject.texts = DescribeStation(data.network, station->ip, station->mac, station->name);
    if (station->name != station->ip.ToString() && subject.texts.name != kNotResolved) subject.nickname = station->name;
    return subject;
}

bool SetStationNickname(WorkspaceData& data, const NicknameSubject& subject, std::string_view nickname) {
    if (data.workspace.IsViewing()) return false;
    const std::string name(nickname.substr(0, kMaxStationName));
    if (!TableOf(data, subject.side).SetName(subject.id, name)) return false;
    CStationTable& other = TableOf(data, Other(subject.side));
    if (const StationId twin = other.FindStation(subject.ip, subject.mac); twin != kNoStation)
        other.SetName(twin, name);
    return true;
}

std::vector<RouterRow> ListRouters(const WorkspaceData& data) {
    std::vector<RouterRow> rows;
    for (const StationSide side : {StationSide::Client, StationSide::Server}) {
        for (const RouterEntry& slot : TableOf(data, side).GetRouters()) {
            if (std::ranges::any_of(rows, [&](const RouterRow& row) { return row.mac == slot.mac; })) continue;
            rows.push_back({.mac = slot.mac, .ip = slot.ip, .removed = slot.removed != 0, .table = side});
        }
    }
    std::vector<MacAddress> macs;
    for (const RouterRow& row : rows) macs.push_back(row.mac);
    const std::array found{InsideStationsOf(data.clients, data.network, macs),
                           InsideStationsOf(data.servers, data.network, macs)};
    for (RouterRow& row : rows) {
        for (const StationSide look : {row.table, Other(row.table)}) {
            const auto station = found[static_cast<size_t>(look)].find(row.mac);
            if (station == found[static_cast<size_t>(look)].end()) continue;
            row.table = look;
            row.station = station->second.id;
            row.name = station->second.name;
            break;
        }
    }
    return rows;
}

NewRouterRefusal CheckNewRouter(const std::vector<RouterRow>& rows, MacAddress mac) {
    if (mac.IsZero()) return NewRouterRefusal::Zero;
    if (std::ranges::any_of(rows, [&](const RouterRow& row) { return row.mac == mac; })) {
        return NewRouterRefusal::Listed;
    }
    return NewRouterRefusal::None;
}

std::optional<std::string> ApplyRouters(WorkspaceData& data, const std::vector<RouterRow>& rows, bool cleared) {
    if (data.workspace.IsViewing()) return RefusalText(MacChangeRefusal::ViewedWorkspace);
    if (cleared) {
        data.clients.ClearRouters();
        data.servers.ClearRouters();
    }
    std::vector<std::string> full;
    for (const RouterRow& row : rows) {
        bool kept = true;
        if (row.isNew || cleared) {
            kept = data.servers.AddRouter(row.mac, row.ip, row.removed);
            kept = data.clients.AddRouter(row.mac, row.ip, row.removed) && kept;
        } else {
            // The slot keeps its own learnt address, whatever station has the MAC.
            CStationTable& own = TableOf(data, row.table);
            if (!own.SetRouterFlag(row.mac, row.removed)) kept = own.AddRouter(row.mac, row.ip, row.removed);
            kept = TableOf(data, Other(row.table)).AddRouter(row.mac, row.ip, row.removed) && kept;
        }
        if (!kept) full.push_back(row.mac.ToString());
    }
    if (full.empty()) return std::nullopt;
    std::string text = "The router table is full; these routers could not be kept:";
    for (const std::string& mac : full) text += " " + mac;
    return text;
}

}  // namespace ql
