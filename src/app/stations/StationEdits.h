// Corrections that the operator makes to what the engine has learnt of stations and routers: a station's MAC address,
// its nickname, and which stations count as routers. The dialogs only gather the input and call these.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/Ids.h"
#include "platform/Address.h"
#include "store/MyNetwork.h"

namespace ql {

struct WorkspaceData;

/// How a station is shown in the dialogs.
struct StationTexts {
    std::string mac;  ///< "External site" for an outside address
    std::string ip;   ///< "Dynamic" for an inside address under dynamic assignment
    std::string name;
};
StationTexts DescribeStation(const CMyNetwork& network, Ipv4Address ip, MacAddress mac, const std::string& name);

/// One station as both tables know it, by its address record.
struct MacChangeSubject {
    struct InTable {
        StationId id = kNoStation;
        bool router = false;
        /// Its addresses are its key: a new MAC is simply taken. Else it is known by MAC and must be made anew.
        bool keyedByIp = true;
    };
    Ipv4Address ip{};
    MacAddress mac{};
    std::array<InTable, 2> tables{};  ///< by StationSide
    StationTexts texts;

    const InTable& In(StationSide side) const { return tables[static_cast<size_t>(side)]; }
    bool IsKnown() const;
    bool IsRouter() const;
    /// Some table knows it by MAC: its sessions go with the change.
    bool ErasesData() const;
};
MacChangeSubject DescribeForMacChange(WorkspaceData& data, Ipv4Address ip, MacAddress mac);

enum class MacChangeRefusal { None, ViewedWorkspace, Router, Unknown, Unchanged, Zero, Broadcast, TakenByOther };
/// Checked before anything is erased.
MacChangeRefusal CheckMacChange(const WorkspaceData& data, const MacChangeSubject& subject, MacAddress newMac);
/// What the dialog says for the refusal; empty for None.
std::string RefusalText(MacChangeRefusal refusal);

struct MacChangeOutcome {
    MacChangeRefusal refusal = MacChangeRefusal::None;
    size_t deletedSessions = 0;
    size_t keptSessions = 0;  ///< their logs could not be deleted
};
/// Gives the station the new MAC in each table that knows it. A station known by MAC loses every node of it in both
/// trees and is made anew with its name.
MacChangeOutcome ChangeStationMac(WorkspaceData& data, const MacChangeSubject& subject, MacAddress newMac);

struct NicknameSubject {
    StationSide side = StationSide::Client;
    StationId id = kNoStation;
    Ipv4Address ip{};
    MacAddress mac{};
    StationTexts texts;
    std::string nickname;  ///< empty while the name is the dotted address
};
std::optional<NicknameSubject> DescribeForNickname(WorkspaceData& data, StationSide side, StationId id);
/// In both tables; an empty nickname brings back the dotted address and a new lookup. False in a viewed workspace or
/// when the station is gone.
bool SetStationNickname(WorkspaceData& data, const NicknameSubject& subject, std::string_view nickname);

/// A row of Check Router.
struct RouterRow {
    MacAddress mac{};
    Ipv4Address ip{};  ///< the slot's own, learnt address
    bool removed = false;
    StationSide table = StationSide::Client;
    StationId station = kNoStation;
    bool isNew = false;
    std::string name;
};
/// The router slots of both tables, each MAC once, the client table first.
std::vector<RouterRow> ListRouters(const WorkspaceData& data);
enum class NewRouterRefusal { None, Zero, Listed };
NewRouterRefusal CheckNewRouter(const std::vector<RouterRow>& rows, MacAddress mac);
/// Empties both tables' slots first when `cleared`. Returns why a router could not be kept, or nothing.
std::optional<std::string> ApplyRouters(WorkspaceData& data, const std::vector<RouterRow>& rows, bool cleared);

}  // namespace ql
