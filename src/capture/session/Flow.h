// The packets between one client port and one server port: a TCP connection or a UDP exchange. A flow follows the
// transport and owns the sessions that it feeds.
#pragma once

#include "capture/session/MemoryBudget.h"
#include "capture/session/SessionEndpoints.h"
#include "platform/Clock.h"

#include <memory>

namespace ql {

class SessionTable;

class Flow {
public:
    /// How long a flow may be idle unless its protocol knows better.
    static constexpr Duration kShortTimeout = 120s;

    Flow(SessionTable& table, const CPacket& first);
    virtual ~Flow() = default;
    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

    SessionTable& Table() const { return m_table; }
    const SessionEndpoints& Endpoints() const { return m_endpoints; }
    const CService& Service() const { return *m_service; }

    /// The flow has proved real, or is to be logged: its ends get their stations however crowded the tables are.
    void ClaimStations();

    /// Asks for the end. It comes when the current packet has been handled, so no session is destroyed at work.
    void End() { m_ending = true; }
    bool IsEnding() const { return m_ending; }

    // For the table.

    virtual void OnPacket(const CPacket& packet) = 0;
    /// The packet belongs to a new conversation on the same ports.
    virtual bool IsSupersededBy(const CPacket& /*packet*/) const { return false; }
    /// Hands on what it still holds and closes its sessions. It may be called again.
    virtual void Finish() = 0;
    /// Finished, but retransmissions may yet come that must not open a new session.
    virtual bool Lingers() const { return false; }
    virtual Duration GetTimeout() const = 0;

protected:
    /// Declares what the flow takes: `ownBytes` for itself and what it holds, to which its table entries and its
    /// reader object are added; what a reader holds besides, the reader declares. Until it is `proven` to carry a
    /// conversation, a flow pays several times as much, so that a SYN flood fills only part of the budget.
    void ChargeMemory(size_t ownBytes, bool proven);

private:
    SessionTable& m_table;
    SessionEndpoints m_endpoints;
    const std::shared_ptr<const CService> m_service;
    MemoryCharge m_memory;
    bool m_lacksStation;
    bool m_ending = false;
};

}  // namespace ql
