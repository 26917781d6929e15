// A network object: a named set of stations, the client or the server side of an event or a filter.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Trace.h"
#include "core/text/Wildcard.h"
#include "rules/db/PolicyRows.h"

namespace ql {

class CaptureDriver;
class CMyNetwork;
class CNetObject;

using NetObjectPtr = std::shared_ptr<CNetObject>;

/// Groups and negations get their members before they are shared; after that only a domain changes, under its lock.
class CNetObject {
public:
    /// Takes the row's address members; those that name other objects come through AddMember.
    CNetObject(NetObjectRow row, const CMyNetwork& network);

    NetObjectId Id() const { return m_row.id; }
    const std::string& Name() const { return m_row.name; }
    NetObjectType Type() const { return m_row.type; }
    bool IsDeleted() const { return m_row.deleted; }
    const NetObjectRow& Row() const { return m_row; }

    /// The user counts as logged on at a domain controller; an empty name is none.
    bool Match(Ipv4Address address, MacAddress mac, std::string_view user = {}) const;
    /// Whether Match holds for every station and user, whatever it is asked.
    bool MatchesEverybody() const { return m_row.type == NetObjectType::Any && !m_row.deleted; }
    /// Whether this is a user object whose patterns match the whole of "name" or "domain\name".
    bool MatchUser(std::string_view user, LogonKind kind) const;
    bool IsSingleStation() const;
    /// The one address that this object matches, by that alone: a plain address that is not deleted.
    std::optional<Ipv4Address> SoleAddress() const;

    /// Makes the object a member of this group, or what this negation excludes. False when that would close a cycle.
    bool AddMember(NetObjectPtr member);
    /// False when this is no domain or has the address already.
    bool AddDomainAddress(Ipv4Address address);

    void AddToDriver(CaptureDriver& driver) const;

private:
    bool MatchDomain(Ipv4Address address) const;
    bool MatchGroup(Ipv4Address address, MacAddress mac, std::string_view user) const;
    bool Reaches(const CNetObject& other) const;
    void AddMembersToDriver(CaptureDriver& driver) const;

    const NetObjectRow m_row;
    const CMyNetwork& m_network;
    const CWildcardPattern m_domainPattern;
    const CWildcardPattern m_userPattern;

    mutable TraceThrottle m_deletedThrottle;

    mutable std::shared_mutex m_domainMutex;
    std::set<Ipv4Address> m_addresses;
    std::set<MacAddress> m_macs;
    std::vector<NetObjectPtr> m_objects;
};

}  // namespace ql
