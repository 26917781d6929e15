#include "rules/NetObjectList.h"

#include "core/Ascii.h"
#include "driver/CaptureDriver.h"
#include "store/MyNetwork.h"

namespace ql {
namespace {

NetObjectRecord SubnetRecord(NetObjectId id, const Subnet& subnet) {
    return {.id = id, .kind = DriverObjectKind::Subnet, .address = subnet.address, .maskOrLast = subnet.mask};
}

}  // namespace

void CNetObjectList::AddAllToDriver() const {
    AddMySubnetToDriver();
    for (const NetObjectPtr& object : All()) object->AddToDriver(m_driver);
}

void CNetObjectList::AddMySubnetToDriver() const {
    const std::vector<Subnet>& subnets = m_network.Definition().subnets;
    if (subnets.size() == 1) {
        m_driver.AddNetObject(SubnetRecord(kMySubnetObjectId, subnets.front()));
        return;
    }
    m_driver.AddNetObject(
        {.id = kMySubnetObjectId, .kind = subnets.empty() ? DriverObjectKind::Any : DriverObjectKind::Group});
    NetObjectId id = kMySubnetObjectId;
    for (const Subnet& subnet : subnets) {
        m_driver.AddNetObject(SubnetRecord(--id, subnet));
        m_driver.AddNetGroup({.groupId = kMySubnetObjectId, .kind = DriverMemberKind::Object, .objectId = id});
    }
}

void CNetObjectList::UpdateDomainObjects(std::string_view name, Ipv4Address address) {
    const auto covers = [name](const CNetObject& object) {
        return object.Type() == NetObjectType::Domain && IsInDomain(name, object.Row().domain);
    };
    for (const NetObjectPtr& domain : FindAll(covers)) {
        if (domain->AddDomainAddress(address)) {
            m_driver.AddNetGroup({.groupId = domain->Id(), .kind = DriverMemberKind::Address, .address = address});
        }
    }
}

bool CNetObjectList::UpdateUserNetObjects(std::string_view user, Ipv4Address address, bool logon, LogonKind kind) {
    const auto matching = FindAll([&](const CNetObject& object) { return object.MatchUser(user, kind); });
    for (const NetObjectPtr& object : matching) m_driver.SetUserNetObjectAddress(object->Id(), address, logon);
    return !matching.empty();
}

}  // namespace ql
