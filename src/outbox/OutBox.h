// Delivers what actions send out, away from the executer's thread. Every receiver has a queue and a thread of its
// own, so one that is down or slow delays no other.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "outbox/Lane.h"
#include "outbox/Messages.h"

namespace ql {

class CRegProfile;

// Any thread may use it.
class COutBox {
public:
    explicit COutBox(CRegProfile& settings);
    ~COutBox() { Stop(); }

    // Gives everything that waits one last try, within that time. Later messages are refused.
    void Stop(Duration patience = 10s);

    // Each only queues; false when the message was refused, which the trace log explains.
    bool AddEMail(OutgoingMail mail);
    bool AddFax(FaxMessage fax);
    bool AddPager(PagerMessage page);
    bool AddOPSEC(FirewallMessage order);
    bool AddRouter(RouterMessage order);
    bool AddSyslog(SyslogMessage message);
    bool AddTrap(TrapMessage trap);
    bool AddStationMessage(StationMessage message);
    // Other work that may wait. It is tried once; an Error that it throws is traced.
    bool AddCall(std::string receiver, std::function<void()> call);

    // Whether a session between the two ends is, or lately was, one of our deliveries.
    bool IsOwnSession(Endpoint one, Endpoint other) const;

    // For the settings dialog.
    std::vector<WaitingDelivery> GetWaiting() const;
    OutboxSettings GetSettings() const;
    // False when they could not be stored; they hold for this run all the same.
    bool SetSettings(const OutboxSettings& settings);

private:
    bool Add(const std::string& receiver, Delivery delivery);

    CRegProfile& m_store;
    const std::shared_ptr<OutboxState> m_state = std::make_shared<OutboxState>();
    mutable std::mutex m_mutex;
    std::map<std::string, Lane> m_lanes;
    bool m_stopped = false;
};

}  // namespace ql
