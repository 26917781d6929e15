// Records who logs on and off at the client stations, and keeps the rules' user objects in step.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "capture/Packet.h"
#include "store/tables/LoginUserTable.h"

namespace ql {

class CNetObjectList;
class CStationTable;
class CTextTable;

struct UserLogon {
    bool logon = true;
    std::string user{};
    LogonKind kind = LogonKind::DomainController;
    Ipv4Address ip{};
    MacAddress mac{};
};

// Any thread may call it.
class StationUsers {
public:
    StationUsers(CStationTable& clients, CTextTable& userNames, CLoginUserTable& loginUsers,
                 CNetObjectList& netObjects);

    // Adds the station when it is new. True when a user object names the user.
    bool SetStationUser(const UserLogon& logon);

    // The driver's user objects start every tracing empty; this gives them the users who are logged on already.
    void SendKnownUsers();

    // Follows the logons in a packet of the file-sharing ports.
    void SniffSmbUser(const CPacket& packet);

private:
    // What a station had before a logon that the server has not answered yet.
    struct Previous {
        std::optional<LoginUser> login;
        int32_t link = CLoginUserTable::kNoLink;
    };

    bool Replace(StationId station, Ipv4Address ip, std::optional<LoginUser> login);
    bool UpdateUserNetObjects(LoginUser login, Ipv4Address ip, bool logon);
    void UndoClaim(StationId station, Ipv4Address ip);

    CStationTable& m_clients;
    CTextTable& m_userNames;
    CLoginUserTable& m_loginUsers;
    CNetObjectList& m_netObjects;

    std::mutex m_mutex;
    std::unordered_map<StationId, Previous> m_beforeClaim;
};

}  // namespace ql
