#include "capture/names/GVCPClient.h"

#include <atomic>

#include "capture/names/HostLookup.h"
#include "core/Ascii.h"
#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/Socket.h"
#include "platform/ThreadTimes.h"

namespace ql {
namespace {

constexpr Duration kPatience = 60s;

}  // namespace

struct CGVCPClient::Agent {
    explicit Agent(AgentAddress configured) : address(std::move(configured)) {}

    const AgentAddress address;
    std::atomic<Ipv4Address> ip;
    std::atomic<AgentStatus> status = AgentStatus::Connecting;
    WorkerThread thread;
};

CGVCPClient::CGVCPClient(const std::vector<AgentAddress>& agents, CBlowfish cipher,
                         CGVCPConnection::LogonHandler onLogon)
    : m_cipher(std::move(cipher)), m_onLogon(std::move(onLogon)) {
    for (const AgentAddress& address : agents) AddAgent(address);
}

void CGVCPClient::AddAgent(const AgentAddress& address) {
    Agent& agent = m_agents.emplace_back(address);
    agent.thread = StartThread("GVCPClient", [this, &agent](const std::stop_token& stop) {
        Serve(agent, stop);
        agent.status = AgentStatus::NotConnected;
    });
}

CGVCPClient::~CGVCPClient() = default;

AgentStatus CGVCPClient::GetAgentStatus(const AgentAddress& wanted) const {
    const auto statusOf = [&](const auto& isHost) -> std::optional<AgentStatus> {
        for (const Agent& agent : m_agents) {
            if (agent.address.port == wanted.port && isHost(agent)) return agent.status;
        }
        return std::nullopt;
    };
    if (const auto status =
            statusOf([&](const Agent& agent) { return EqualsNoCase(agent.address.host, wanted.host); })) {
        return *status;
    }
    const auto ip = m_agents.empty() ? std::nullopt : ResolveHost(wanted.host);
    return statusOf([&](const Agent& agent) { return agent.ip.load() == ip; }).value_or(AgentStatus::NotConnected);
}

void CGVCPClient::Serve(Agent& agent, const std::stop_token& stop) const {
    TraceWrite("GVCPClient thread started. ID = %x\r\n", CurrentThreadId());
    const HostAnswer host = LookUpUntilStopped(AskSystemResolver, {}, agent.address.host, stop);
    try {
        if (host.status != HostAnswer::Status::Found) throw Error("unknown host");
        agent.ip = host.address;
        Converse(agent, {host.address, agent.address.port}, stop);
    } catch (const Error&) {
        if (stop.stop_requested()) return;
        TraceWrite("Error connecting to GVCP agent at %s:%d.\r\n", agent.address.host, agent.address.port);
    }
}

void CGVCPClient::Converse(Agent& agent, Endpoint endpoint, const std::stop_token& stop) const {
    const Socket socket = Socket::ConnectTcp(endpoint, kPatience, stop);
    CGVCPConnection connection(endpoint, m_cipher, m_onLogon);
    while (!stop.stop_requested()) {
        const auto bytes = socket.Receive(kPatience, stop);
        if (!bytes) continue;
        if (bytes->empty() || !connection.Receive(*bytes)) return;
        socket.Send(connection.TakeRequests(), kPatience, stop);
        agent.status = connection.IsSubscribed() ? AgentStatus::LoggedOn : AgentStatus::Connecting;
    }
}

}  // namespace ql
