// The setting that says where workstation users are learned: by sniffing, or from which domain-controller agents.
#pragma once

#include <cstdint>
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

// Without the setting: sniffing, and no agents.
AgentList LoadAgentList(const CRegProfile& settings);
bool SaveAgentList(CRegProfile& settings, const AgentList& list);

}  // namespace ql
