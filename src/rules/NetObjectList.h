// All network objects, and what keeps the domains and the users among them up to date while tracing.
#pragma once

#include "rules/NetObject.h"
#include "rules/ObjectList.h"

namespace ql {

class CNetObjectList : public ObjectList<CNetObject> {
public:
    CNetObjectList(const CMyNetwork& network, CaptureDriver& driver) : m_network(network), m_driver(driver) {}

    void Add(const NetObjectPtr& object) { Append(object->Id(), object); }
    /// The user's own network first, then every object.
    void AddAllToDriver() const;

    /// Adds the address to every domain that the name lies in. Call it for a station's name and for each alias.
    void UpdateDomainObjects(std::string_view name, Ipv4Address address);
    /// Tells the driver that the address joins or leaves every user object that names the user. False when none does.
    bool UpdateUserNetObjects(std::string_view user, Ipv4Address address, bool logon, LogonKind kind);

private:
    void AddMySubnetToDriver() const;

    const CMyNetwork& m_network;
    CaptureDriver& m_driver;
};

}  // namespace ql
