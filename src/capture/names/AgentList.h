// The setting that says where workstation users are learned: by sniffing, or from which domain-controller agents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql {

class CRegProfile;

struct AgentAddress {
    static constexpr uint16_t kDefaultPort = 7779;

    std::string host;
    uint16_t port = kDefaultPort;

    bool operator==(const AgentAddress&) const = default;
};

struct AgentList {
    bool useAgents = false;
    std::vector<AgentAddress> agents{};
};

class ByteReader;

// The next entry of a stored list; nothing at the empty name that ends it, or where the value is cut short.
std::optional<AgentAddress> NextAgentEntry(ByteReader& in);

// Without the setting: sniffing, and no agents.
AgentList LoadAgentList(const CRegProfile& settings);
bool SaveAgentList(CRegProfile& settings, const AgentList& list);

}  // namespace ql
