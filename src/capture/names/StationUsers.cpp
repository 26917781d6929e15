#include "capture/names/StationUsers.h"

#include "capture/names/SmbMessage.h"
#include "rules/NetObjectList.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"

namespace ql {

StationUsers::StationUsers(CStationTable& clients, CTextTable& userNames, CLoginUserTable& loginUsers,
                           CNetObjectList& netObjects)
    : m_clients(clients), m_userNames(userNames), m_loginUsers(loginUsers), m_netObjects(netObjects) {}

bool StationUsers::SetStationUser(const UserLogon& logon) {
    const StationId station =
        m_clients.AddStation({.ip = logon.ip, .mac = logon.mac}, StationCheck::RoutersAndSpoofing);
    const std::lock_guard lock(m_mutex);
    if (station != kNoStation) {
        m_beforeClaim.erase(station);
        if (logon.logon) return Replace(station, logon.ip, LoginUser{m_userNames.GetId(logon.user), logon.kind});
        Replace(station, logon.ip, std::nullopt);
    }
    return m_netObjects.UpdateUserNetObjects(logon.user, logon.ip, logon.logon, logon.kind);
}

void StationUsers::SniffSmbUser(const CPacket& packet) {
    const auto message = ReadSmbLogonMessage(packet.payload);
    if (!message) return;
    // Where no service covers the port, every sender passes for the client: the message itself tells better.
    const PacketSide& client = message->IsReply() ? packet.Dest() : packet.Source();
    const StationId station = m_clients.FindStation(client.ip, client.mac);
    if (station == kNoStation) return;

    const std::lock_guard lock(m_mutex);
    switch (message->kind) {
        case SmbLogonMessage::Kind::SetupRequest:
            m_beforeClaim.try_emplace(station, Previous{m_loginUsers.FindUser(station), m_loginUsers.GetLink(station)});
            [[fallthrough]];
        case SmbLogonMessage::Kind::MailslotLogon:
            Replace(station, client.ip, LoginUser{m_userNames.GetId(message->user), LogonKind::DomainController});
            break;
        case SmbLogonMessage::Kind::SetupAccepted:
            m_beforeClaim.erase(station);
            m_loginUsers.SetLink(station, message->uid);
            break;
        case SmbLogonMessage::Kind::SetupRefused:
            UndoClaim(station, client.ip);
            break;
        case SmbLogonMessage::Kind::Logoff:
            if (m_loginUsers.GetLink(station) == message->uid) Replace(station, client.ip, std::nullopt);
            break;
    }
}

void StationUsers::SendKnownUsers() {
    const std::lock_guard lock(m_mutex);
    for (const auto& [id, login] : m_loginUsers.Logons()) {
        if (const auto station = m_clients.GetStation(id)) UpdateUserNetObjects(login, station->ip, true);
    }
}

bool StationUsers::Replace(StationId station, Ipv4Address ip, std::optional<LoginUser> login) {
    const auto previous = m_loginUsers.FindUser(station);
    if (previous && previous != login) UpdateUserNetObjects(*previous, ip, false);

    const LoginUser entry = login.value_or(LoginUser{.user = kNoText});
    m_loginUsers.SetUser(station, entry.user, entry.kind);
    return login && UpdateUserNetObjects(*login, ip, true);
}

bool StationUsers::UpdateUserNetObjects(LoginUser login, Ipv4Address ip, bool logon) {
    return m_netObjects.UpdateUserNetObjects(m_userNames.GetText(login.user), ip, logon, login.kind);
}

void StationUsers::UndoClaim(StationId station, Ipv4Address ip) {
    const auto claim = m_beforeClaim.extract(station);
    if (!claim) return;
    Replace(station, ip, claim.mapped().login);
    m_loginUsers.SetLink(station, claim.mapped().link);
}

}  // namespace ql
