// The string table's entries that explain the kinds of violation and comment on single ones.
#pragma once

#include "core/Violations.h"

namespace ql::Str {

/// In the order of the kinds.
inline constexpr std::array<StringEntry, kViolationKindCount> ViolationDescriptions{{
    {11852, "Two different MAC addresses were detected for the same internal IP address"},
    {11853, "An internal IP address (not router IP) is accompanied with the router MAC address"},
    {11854, "ICMP ping packets being sent with unusually high frequency"},
    {11855, "Unusually long ICMP ping packets being sent"},
    {11856, "Unusually large amount of \"half-opened\" TCP sessions for a server"},
    {11857, "Unusually large amount of opened TCP sessions for a server with a low average amount of data "},
    {11923, "Unusually large amount of UDP packets sent to one host via wide range of ports"},
    {12227,
     "Sending out-of-band data to port 139 can cause a Winsock malfunction. This kind of attack is known as a WinNuke "
     "attack"},
    {12229,
     "Sending a packet with the identical source and destination addresses and ports with SYN flag \"on\" causes a "
     "malfunction in some TCP stacks"},
    {12253,
     "Teardrop attack exploits an overlapping IP fragment bug present in all Linux kernels and NT 4.0/Windows 95"},
    {12286, "Frequent sending of ICMP echo requests to various destinations can be used for the system probing"},
    {12299,
     "An attacker sends to a destination overlapping fragmented TCP packets. This may cause an intruders detection "
     "system to miss an attack "},
    {12401,
     "Sending ICMP echo request with the broadcast target and spoofed source IP address may cause denial of service on "
     "the source station because of large amount of ICMP replies it receives"},
    {12406,
     "An attacker sends an UDP packet with the spoofed source address indicating as both source and destination ports "
     "one of the following service ports: echo,time,daytime,quote,systat etc causing the denial of service on a "
     "destination host"},
}};

inline constexpr StringEntry MacSpoofingComment{12225, "Host %s has new MAC address %02X:%02X:%02X:%02X:%02X:%02X"};
inline constexpr StringEntry IpSpoofingComment{12224, "Packet is received from router but has address %s"};
inline constexpr StringEntry PingFloodingComment{12221, "More than %u packets, Target: %s, Source: %s"};
inline constexpr StringEntry PingAbuseComment{12222, "Average packet size is more than %u, Target: %s, Source: %s"};
inline constexpr StringEntry ScanComment{12223, "Target: %s possible source: %s"};
inline constexpr StringEntry WinNukeComment{12230, "Out-of-band data sent to  %s (port %d) from %s"};
inline constexpr StringEntry LandComment{12231, "Syn-Ack attack to host %s, port %d"};
inline constexpr StringEntry TeardropComment{12254, "Teardrop attack detected on  %s from %s"};
inline constexpr StringEntry SweepComment{12287, "Sweep attack,possible source %s"};
inline constexpr StringEntry TcpOverlapComment{12298,
                                               "Overlapping TCP packets in session: server %s,port %d, client %s"};
inline constexpr StringEntry SmurfComment{12403, "Pong attack against %s"};
inline constexpr StringEntry UdpFloodingComment{12404, "Udp flooding: packet sent from %s(port %d) to %s(port %d)"};

}  // namespace ql::Str
