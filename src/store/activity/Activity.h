// What goes into the recent-activity tree and what comes out of it. Ports are in host order.
#pragma once

#include <cstdint>
#include <span>

#include "core/Ids.h"
#include "platform/Address.h"
#include "platform/Clock.h"
#include "store/activity/ServiceText.h"

namespace ql {

enum class SessionMark : int8_t {
    Traffic = 0,
    Opening = 1,   ///< SYN without ACK to an inside server: a packet, but no bytes
    Closing = -1,  ///< FIN or RST at an inside server: follows the packet's traffic record, and is no packet
};

struct ActivityStation {
    StationId id = kNoStation;  ///< without one it is known by its address only
    Ipv4Address address{};
};

struct ActivityRecord {
    ActivityStation client;
    ActivityStation server;
    uint16_t clientPort = 0;
    uint16_t serverPort = 0;
    IpProtocol protocol = IpProtocol::None;
    SessionMark mark = SessionMark::Traffic;
    bool keyIsSessionType = false;
    bool isIcmpAnswer = false;  ///< an echo reply or an error report
    int32_t serviceKey = -1;    ///< a session type code, a service id, or -1 without a service
    uint32_t bytes = 0;         ///< the frame length; it counts in traffic records only
};

/// One service between a client and a server.
struct ActivityRow {
    uint64_t id = 0;  ///< never used for another row; later rows have higher ids
    ActivityStation client;
    ActivityStation server;
    ServiceKey service{};
    uint16_t clientPort = 0;  ///< of the first packet
    uint16_t serverPort = 0;
    uint32_t packets = 0;
    uint32_t bytes = 0;
};

/// The counters of the branch that a record has just touched.
struct ActivitySample {
    Seconds now = 0;
    Seconds windowStart = 0;
    ActivityStation client;
    ActivityStation server;
    uint16_t serverPort = 0;
    IpProtocol protocol = IpProtocol::None;

    bool isAskedFor = false;  ///< an ICMP answer, and no more of them than the receiver has sent packets

    // The service.
    uint32_t windowPackets = 0;
    uint32_t windowBytes = 0;
    // The client at this server. Answers that only look like sessions of their own are left out.
    uint32_t halfOpenSessions = 0;
    uint32_t serverPorts = 0;  ///< different ones, of this protocol
    uint64_t tcpSessions = 0;  ///< of a TCP sample: each TCP service counts its connections, and at least 1
    uint64_t serverWindowBytes = 0;
    // The client.
    uint32_t icmpTargets = 0;
};

/// Gets the samples on the thread that counted them: one call at a time, and with the tree unlocked.
class ActivityObserver {
public:
    virtual ~ActivityObserver() = default;
    virtual void Evaluate(std::span<const ActivitySample> samples) = 0;
};

}  // namespace ql
