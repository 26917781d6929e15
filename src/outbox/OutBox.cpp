#include "outbox/OutBox.h"

#include "core/Settings.h"
#include "core/Trace.h"
#include "outbox/couriers/Couriers.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "Outbox";

template <class Message>
auto Delivering(Message message) {
    return [message = std::move(message)](const Attempt& attempt) { Deliver(message, attempt); };
}

}  // namespace

COutBox::COutBox(CRegProfile& settings) : m_store(settings) {
    const OutboxSettings defaults;
    const auto defaultPause = static_cast<int32_t>(defaults.retryPause / 1s);
    m_state->settings.Set({.retries = settings.GetInt(kSection, "Retries", defaults.retries),
                           .retryPause = std::chrono::seconds(settings.GetInt(kSection, "RetrySeconds", defaultPause)),
                           .modemDevice = settings.GetString(kSection, "ModemDevice", defaults.modemDevice),
                           .snmpCommunity = settings.GetString(kSection, "SNMPCommunity", defaults.snmpCommunity)});
    TraceWrite("Outbox started\r\n");
}

void COutBox::Stop(Duration patience) {
    std::map<std::string, Lane> lanes;
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        lanes.swap(m_lanes);
    }
    const Duration deadline = Clock::Monotonic() + patience;
    for (auto& [receiver, lane] : lanes) lane.BeginLastRound();
    for (auto& [receiver, lane] : lanes) lane.Finish(deadline);
    m_state->failures.Flush();
}

bool COutBox::AddEMail(OutgoingMail mail) {
    const std::string receiver = mail.useSmtp ? "mail server " + mail.server : "sendmail";
    return Add(receiver, {.summary = mail.subject, .send = Delivering(Compose(std::move(mail)))});
}

bool COutBox::AddFax(FaxMessage fax) {
    return Add("fax", {.summary = fax.number, .send = Delivering(std::move(fax))});
}

bool COutBox::AddPager(PagerMessage page) {
    const std::string receiver = page.port == 0 ? "modem" : Format("modem on port %d", page.port);
    return Add(receiver, {.summary = page.accessNumber, .send = Delivering(std::move(page))});
}

bool COutBox::AddOPSEC(FirewallMessage order) {
    const std::string receiver = Format("firewall %s:%d", order.server, order.sshPort);
    return Add(receiver, {.summary = Summary(order), .send = Delivering(std::move(order)), .idempotent = true});
}

bool COutBox::AddRouter(RouterMessage order) {
    const std::string receiver = "router " + order.router;
    return Add(receiver, {.summary = Summary(order), .send = Delivering(std::move(order)), .idempotent = true});
}

bool COutBox::AddSyslog(SyslogMessage message) {
    const std::string receiver = "syslog server " + message.host;
    return Add(receiver, {.summary = message.text, .send = Delivering(std::move(message))});
}

bool COutBox::AddTrap(TrapMessage trap) {
    const std::string receiver = "SNMP station " + trap.host;
    return Add(receiver, {.summary = trap.text, .send = Delivering(std::move(trap))});
}

bool COutBox::AddStationMessage(StationMessage message) {
    // By the configured name: traffic must not decide how many threads there are.
    const std::string receiver = "workstation " + message.configuredTarget;
    return Add(receiver, {.summary = message.text, .send = Delivering(std::move(message))});
}

bool COutBox::AddCall(std::string receiver, std::function<void()> call) {
    return Add(receiver, {.send = [call = std::move(call)](const Attempt&) { call(); }, .retried = false});
}

bool COutBox::Add(const std::string& receiver, Delivery delivery) {
    const std::lock_guard lock(m_mutex);
    if (m_stopped) {
        m_state->failures.Write("Outbox: a message for %s came after the outbox had stopped.", receiver);
        return false;
    }
    return m_lanes.try_emplace(receiver, receiver, m_state).first->second.Add(std::move(delivery));
}

bool COutBox::IsOwnSession(Endpoint one, Endpoint other) const {
    return m_state->ownTraffic.Includes(one, other) || m_state->ownTraffic.Includes(other, one);
}

std::vector<WaitingDelivery> COutBox::GetWaiting() const {
    const std::lock_guard lock(m_mutex);
    std::vector<WaitingDelivery> waiting;
    for (const auto& [receiver, lane] : m_lanes) lane.ListInto(waiting);
    return waiting;
}

OutboxSettings COutBox::GetSettings() const {
    return m_state->settings.Get();
}

bool COutBox::SetSettings(const OutboxSettings& settings) {
    m_state->settings.Set(settings);
    const std::string section(kSection);
    return m_store.Write({{section, "Retries", int64_t{settings.retries}},
                          {section, "RetrySeconds", settings.retryPause / 1s},
                          {section, "ModemDevice", settings.modemDevice},
                          {section, "SNMPCommunity", settings.snmpCommunity}});
}

}  // namespace ql
