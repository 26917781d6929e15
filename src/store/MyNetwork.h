// The user's definition of the local network, and which clients and servers are monitored.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/PrivateAddress.h"
#include "core/Settings.h"
#include "platform/Address.h"

namespace ql {

enum class StationSide : uint8_t { Client, Server };

/// Without a definition an address counts as both internal and external.
enum class AddressClass : uint8_t { Internal = 1, External = 2, Undefined = 3 };

constexpr bool CountsAsInternal(AddressClass value) {
    return value != AddressClass::External;
}
constexpr bool CountsAsExternal(AddressClass value) {
    return value != AddressClass::Internal;
}

struct Subnet {
    Ipv4Address address{};
    Ipv4Address mask{};

    bool Contains(Ipv4Address other) const;
    bool operator==(const Subnet&) const = default;
};

struct NetworkDefinition {
    std::vector<Subnet> subnets;
    bool dynamicIpAssignment = false;
    bool switchHubEnv = true;
    bool includeInternalClients = true;
    bool includeExternalClients = true;
    bool includeInternalServers = true;
    bool includeExternalServers = true;

    AddressClass Classify(Ipv4Address address) const;
    bool IsIncluded(AddressClass addressClass, StationSide side) const;
    bool operator==(const NetworkDefinition&) const = default;
};

/// Readers take no lock and always see one whole definition.
class CMyNetwork {
public:
    explicit CMyNetwork(CRegProfile& settings);

    /// The definition in force. It never changes, and stays valid as long as this object.
    const NetworkDefinition& Definition() const { return *m_current.load(std::memory_order_acquire); }
    /// Puts another in force and saves it; false when it could not be saved.
    bool SetDefinition(NetworkDefinition definition);
    /// Puts another in force that the caller has stored with the settings changes of StoredAs.
    void Adopt(NetworkDefinition definition) { Publish(std::move(definition)); }
    bool Save() const;
    /// The settings that hold the definition.
    static std::vector<CRegProfile::Change> StoredAs(const NetworkDefinition& definition);

    AddressClass Classify(Ipv4Address address) const { return Definition().Classify(address); }
    bool IsIncluded(Ipv4Address address, StationSide side) const;
    bool IsClientIncluded(Ipv4Address address) const { return IsIncluded(address, StationSide::Client); }
    bool IsServerIncluded(Ipv4Address address) const { return IsIncluded(address, StationSide::Server); }

private:
    void Publish(NetworkDefinition definition);

    CRegProfile& m_settings;
    std::atomic<const NetworkDefinition*> m_current = nullptr;
    /// Earlier definitions are kept for readers that still look at them; only a user's edit adds one.
    std::mutex m_mutex;
    std::vector<std::unique_ptr<const NetworkDefinition>> m_definitions;
};

}  // namespace ql
