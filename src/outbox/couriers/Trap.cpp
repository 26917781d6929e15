// Version 1 traps, through Net-SNMP.
#include <net-snmp/net-snmp-config.h>
// The configuration must come first.
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <array>
#include <memory>

#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/Reach.h"

namespace ql {
namespace {

constexpr uint16_t kTrapPort = 162;
constexpr long kSpecificTrap = 1;
constexpr size_t kLongestText = 1200;  // fits the message size that every station must accept over Ethernet
constexpr std::array<oid, 9> kEnterprise{1, 3, 6, 1, 4, 1, 8072, 9999, 9999};
constexpr std::array<oid, 10> kTextVariable{1, 3, 6, 1, 4, 1, 8072, 9999, 9999, 1};

using Session = std::unique_ptr<void, decltype(&snmp_sess_close)>;
using Pdu = std::unique_ptr<netsnmp_pdu, decltype(&snmp_free_pdu)>;

Session OpenSession(Endpoint station, std::string community) {
    std::string peer = Format("udp:%s:%d", station.address, station.port);
    netsnmp_session wanted;
    snmp_sess_init(&wanted);
    wanted.version = SNMP_VERSION_1;
    wanted.peername = peer.data();
    wanted.community = reinterpret_cast<u_char*>(community.data());
    wanted.community_len = community.size();
    Session session(snmp_sess_open(&wanted), &snmp_sess_close);
    if (!session) throw Error(snmp_api_errstring(wanted.s_snmp_errno));
    return session;
}

Pdu MakeTrap(Ipv4Address agent, std::string_view text) {
    Pdu trap(snmp_pdu_create(SNMP_MSG_TRAP), &snmp_free_pdu);
    trap->enterprise = snmp_duplicate_objid(kEnterprise.data(), kEnterprise.size());
    trap->enterprise_length = kEnterprise.size();
    trap->trap_type = SNMP_TRAP_ENTERPRISESPECIFIC;
    trap->specific_type = kSpecificTrap;
    trap->time = static_cast<uint32_t>(Clock::Monotonic() / 10ms);
    std::ranges::copy(agent.bytes, trap->agent_addr);
    snmp_pdu_add_variable(trap.get(), kTextVariable.data(), kTextVariable.size(), ASN_OCTET_STR, text.data(),
                          std::min(text.size(), kLongestText));
    return trap;
}

}  // namespace

void Deliver(const TrapMessage& trap, const Attempt& attempt) {
    const Endpoint station = ResolveReceiver(trap.host, kTrapPort);

    static std::mutex library;  // Net-SNMP keeps unguarded state of its own
    const std::lock_guard lock(library);
    const Session session = OpenSession(station, attempt.settings.snmpCommunity);
    const Endpoint local = attempt.ownTraffic.Claim(snmp_sess_transport(session.get())->sock, station);
    Pdu pdu = MakeTrap(local.address, trap.text);
    if (snmp_sess_send(session.get(), pdu.get()) == 0) throw Error("the trap could not be sent");
    static_cast<void>(pdu.release());  // sending has freed it
}

}  // namespace ql
