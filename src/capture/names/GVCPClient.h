// The client of the domain-controller agents, which report who logs on and off at which workstation.
#pragma once

#include <list>

#include "capture/names/AgentList.h"
#include "capture/names/GVCPConnection.h"
#include "platform/WorkerThread.h"

namespace ql {

enum class AgentStatus { Idle = 0, Connecting = 1, LoggedOn = 2, NotConnected = 3 };

// Keeps one connection to each agent, on a thread of its own, until it is destroyed. One that fails is not tried again.
class CGVCPClient {
public:
    // `onLogon` is called on those threads.
    CGVCPClient(const std::vector<AgentAddress>& agents, CBlowfish cipher, CGVCPConnection::LogonHandler onLogon);
    ~CGVCPClient();

    // A name that is not in the list is resolved, since it may be another name of a listed agent.
    AgentStatus GetAgentStatus(const AgentAddress& agent) const;

private:
    struct Agent;

    void AddAgent(const AgentAddress& address);
    void Serve(Agent& agent, const std::stop_token& stop) const;
    void Converse(Agent& agent, Endpoint endpoint, const std::stop_token& stop) const;

    const CBlowfish m_cipher;
    const CGVCPConnection::LogonHandler m_onLogon;
    std::list<Agent> m_agents;
};

}  // namespace ql
