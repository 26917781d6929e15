#include "rules/NetObject.h"

#include <algorithm>
#include <mutex>

#include "core/Ascii.h"
#include "core/Trace.h"
#include "driver/CaptureDriver.h"
#include "store/MyNetwork.h"
#include "store/tables/LoginUserTable.h"

namespace ql {
namespace {

DriverObjectKind DriverKindOf(NetObjectType type) {
    switch (type) {
        case NetObjectType::Any:
            return DriverObjectKind::Any;
        case NetObjectType::Address:
            return DriverObjectKind::Address;
        case NetObjectType::Mac:
            return DriverObjectKind::Mac;
        case NetObjectType::Subnet:
            return DriverObjectKind::Subnet;
        case NetObjectType::Range:
            return DriverObjectKind::Range;
        case NetObjectType::Inside:
            return DriverObjectKind::Inside;
        case NetObjectType::Outside:
            return DriverObjectKind::Outside;
        case NetObjectType::Negation:
            return DriverObjectKind::Not;
        default:  // domains and users are groups that grow while tracing
            return DriverObjectKind::Group;
    }
}

CWildcardPattern UserPattern(const NetObjectRow& row, const std::string& text) {
    return CWildcardPattern(row.type == NetObjectType::User ? ToLower(text) : "");
}

}  // namespace

CNetObject::CNetObject(NetObjectRow row, const CMyNetwork& network)
    : m_row(std::move(row)),
      m_network(network),
      m_domainPattern(UserPattern(m_row, m_row.domain)),
      m_userPattern(UserPattern(m_row, m_row.user)) {
    if (m_row.type != NetObjectType::Group) return;
    for (const NetGroupRow& member : m_row.members) {
        if (member.type == NetGroupRow::Type::Address) m_addresses.insert(member.address);
        if (member.type == NetGroupRow::Type::Mac) m_macs.insert(member.mac);
    }
}

bool CNetObject::Match(Ipv4Address address, MacAddress mac, std::string_view user) const {
    if (IsDeleted()) {
        if (m_deletedThrottle.Allow()) TraceWrite("Error: Trying to check deleted NetObject.\r\n");
        return false;
    }
    switch (m_row.type) {
        case NetObjectType::Any:
            return true;
        case NetObjectType::Address:
            return address == m_row.address;
        case NetObjectType::Mac:
            return mac == m_row.mac;
        case NetObjectType::Subnet:
            return (address & m_row.maskOrLast) == (m_row.address & m_row.maskOrLast);
        case NetObjectType::Range:
            return m_row.address <= address && address <= m_row.maskOrLast;
        case NetObjectType::Domain:
            return MatchDomain(address);
        case NetObjectType::Group:
            return MatchGroup(address, mac, user);
        case NetObjectType::Inside:
            return CountsAsInternal(m_network.Classify(address));
        case NetObjectType::Outside:
            return CountsAsExternal(m_network.Classify(address));
        case NetObjectType::Negation:
            return !m_objects.empty() && !m_objects.front()->Match(address, mac, user);
        case NetObjectType::User:
            return MatchUser(user, LogonKind::DomainController);
    }
    return false;
}

bool CNetObject::MatchDomain(Ipv4Address address) const {
    const std::shared_lock lock(m_domainMutex);
    return m_addresses.contains(address);
}

bool CNetObject::MatchGroup(Ipv4Address address, MacAddress mac, std::string_view user) const {
    return m_addresses.contains(address) || m_macs.contains(mac) ||
           std::ranges::any_of(m_objects,
                               [&](const NetObjectPtr& member) { return member->Match(address, mac, user); });
}

bool CNetObject::MatchUser(std::string_view user, LogonKind kind) const {
    if (m_row.type != NetObjectType::User || IsDeleted() || user.empty()) return false;
    if (m_row.logonKind.value_or(kind) != kind) return false;

    const std::string lowered = ToLower(user);
    if (lowered.find('\\') == std::string::npos) return m_userPattern.MatchesWhole(lowered);
    const auto [domain, name] = SplitOnce(lowered, '\\');
    return (m_row.domain.empty() || m_domainPattern.MatchesWhole(domain)) && m_userPattern.MatchesWhole(name);
}

bool CNetObject::IsSingleStation() const {
    if (IsDeleted()) return false;
    switch (m_row.type) {
        case NetObjectType::Address:
        case NetObjectType::Mac:
            return true;
        case NetObjectType::Range:
            return m_row.address == m_row.maskOrLast;
        case NetObjectType::Group:
            return m_addresses.size() + m_macs.size() + m_objects.size() == 1 &&
                   (m_objects.empty() || m_objects.front()->IsSingleStation());
        default:
            return false;
    }
}

std::optional<Ipv4Address> CNetObject::SoleAddress() const {
    if (IsDeleted() || m_row.type != NetObjectType::Address) return std::nullopt;
    return m_row.address;
}

bool CNetObject::AddMember(NetObjectPtr member) {
    if (member->Reaches(*this)) return false;
    m_objects.push_back(std::move(member));
    return true;
}

bool CNetObject::Reaches(const CNetObject& other) const {
    std::set<const CNetObject*> seen{this};
    for (std::vector<const CNetObject*> open{this}; !open.empty();) {
        const CNetObject* const object = open.back();
        open.pop_back();
        for (const NetObjectPtr& member : object->m_objects) {
            if (seen.insert(member.get()).second) open.push_back(member.get());
        }
    }
    return seen.contains(&other);
}

bool CNetObject::AddDomainAddress(Ipv4Address address) {
    if (m_row.type != NetObjectType::Domain || IsDeleted()) return false;
    const std::lock_guard lock(m_domainMutex);
    return m_addresses.insert(address).second;
}

void CNetObject::AddToDriver(CaptureDriver& driver) const {
    if (IsDeleted()) return;
    const DriverObjectKind kind = DriverKindOf(m_row.type);
    // A negation without its object excludes every station, and so matches none.
    const bool excludes = kind == DriverObjectKind::Not && !m_objects.empty();
    driver.AddNetObject({.id = Id(),
                         .kind = kind,
                         .address = m_row.address,
                         .maskOrLast = m_row.maskOrLast,
                         .mac = m_row.mac,
                         .excludedId = excludes ? m_objects.front()->Id() : kAnyStationId});
    if (kind == DriverObjectKind::Group) AddMembersToDriver(driver);
}

void CNetObject::AddMembersToDriver(CaptureDriver& driver) const {
    const std::shared_lock lock(m_domainMutex);
    for (const Ipv4Address address : m_addresses) {
        driver.AddNetGroup({.groupId = Id(), .kind = DriverMemberKind::Address, .address = address});
    }
    for (const MacAddress mac : m_macs) {
        driver.AddNetGroup({.groupId = Id(), .kind = DriverMemberKind::Mac, .mac = mac});
    }
    for (const NetObjectPtr& member : m_objects) {
        driver.AddNetGroup({.groupId = Id(), .kind = DriverMemberKind::Object, .objectId = member->Id()});
    }
}

}  // namespace ql
