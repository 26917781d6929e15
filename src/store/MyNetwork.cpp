/*
 * Keeps the definition of the local network that is in force, loads and stores it through the
 * settings, and sorts addresses into inside and outside by it. The constructor reads a definition
 * and publishes it, so readers find one from the start. A later one goes through Publish as well,
 * which swaps a single atomic pointer. One table of setting names serves both loading and saving,
 * which keeps the two in step.
 */
#include "store/MyNetwork.h"

#include <algorithm>

#include "core/Settings.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {
namespace {

constexpr const char* kSection = "Options";
constexpr const char* kSubnetsName = "MyNetworkDefinition";

constexpr std::pair<const char*, bool NetworkDefinition::*> kFlags[] = {
    {"SwitchHUBEnv", &NetworkDefinition::switchHubEnv},
    {"Dynamic IP Assignment", &NetworkDefinition::dynamicIpAssignment},
    {"Include Internal Clients", &NetworkDefinition::includeInternalClients},
    {"Include External Clients", &NetworkDefinition::includeExternalClients},
    {"Include Internal Servers", &NetworkDefinition::includeInternalServers},
    {"Include External Servers", &NetworkDefinition::includeExternalServers},
};

NetworkDefinition ReadDefinition(const CRegProfile& settings) {
    NetworkDefinition definition;
    for (const auto& [name, flag] : kFlags) definition.*flag = settings.GetInt(kSection, name, definition.*flag) != 0;

    const ByteBuffer subnets = settings.GetBinary(kSection, kSubnetsName).value_or(ByteBuffer{});
    // Bytes at the end that do not fill a whole Subnet are ignored.
    for (ByteReader in(subnets); in.Remaining() >= sizeof(Subnet);) definition.subnets.push_back(in.Read<Subnet>());
    return definition;
}

}  // namespace

bool Subnet::Contains(Ipv4Address other) const {
    return (address & mask) == (other & mask);
}

AddressClass NetworkDefinition::Classify(Ipv4Address address) const {
    if (subnets.empty()) return AddressClass::Undefined;
    const auto contains = [address](const Subnet& subnet) { return subnet.Contains(address); };
    const bool internal = IsPrivateAddress(address) || std::ranges::any_of(subnets, contains);
    return internal ? AddressClass::Internal : AddressClass::External;
}

bool NetworkDefinition::IsIncluded(AddressClass addressClass, StationSide side) const {
    const bool server = side == StationSide::Server;
    return (CountsAsInternal(addressClass) && (server ? includeInternalServers : includeInternalClients)) ||
           (CountsAsExternal(addressClass) && (server ? includeExternalServers : includeExternalClients));
}

CMyNetwork::CMyNetwork(CRegProfile& settings) : m_settings(settings) {
    Publish(ReadDefinition(settings));
}

bool CMyNetwork::SetDefinition(NetworkDefinition definition) {
    // The new definition is in force even if saving fails.
    Publish(std::move(definition));
    return Save();
}

void CMyNetwork::Publish(NetworkDefinition definition) {
    const std::lock_guard lock(m_mutex);
    // Stored before the pointer to it goes out. Each has its own allocation, so growth of the
    // vector moves none that a reader holds.
    m_definitions.push_back(std::make_unique<const NetworkDefinition>(std::move(definition)));
    m_current.store(m_definitions.back().get(), std::memory_order_release);
}

bool CMyNetwork::Save() const {
    return m_settings.Write(StoredAs(Definition()));
}

std::vector<CRegProfile::Change> CMyNetwork::StoredAs(const NetworkDefinition& definition) {
    std::vector<CRegProfile::Change> changes;
    for (const auto& [name, flag] : kFlags) changes.push_back({kSection, name, int64_t{definition.*flag}});
    ByteBuffer subnets;
    for (const Subnet& subnet : definition.subnets) ByteWriter(subnets).Write(subnet);
    changes.push_back({kSection, kSubnetsName, ToHex(subnets)});
    return changes;
}

bool CMyNetwork::IsIncluded(Ipv4Address address, StationSide side) const {
    // Taken once, so that both steps use the same definition while another thread publishes.
    const NetworkDefinition& definition = Definition();
    return definition.IsIncluded(definition.Classify(address), side);
}

}  // namespace ql
