// Builds IPv4 datagrams and mends the lengths and checksums of existing ones.
#pragma once

#include <cstdint>

#include "driver/FrameHeaders.h"

namespace ql {

/// Where the fields that get rewritten lie in their headers.
namespace HeaderField {
inline constexpr size_t kIpTotalLength = 2;
inline constexpr size_t kIpIdentification = 4;
inline constexpr size_t kIpFragmentWord = 6;
inline constexpr size_t kIpChecksum = 10;
inline constexpr size_t kTcpSequence = 4;
inline constexpr size_t kTcpFlags = 13;
inline constexpr size_t kTcpChecksum = 16;
inline constexpr size_t kUdpChecksum = 6;
inline constexpr size_t kIcmpChecksum = 2;
}  // namespace HeaderField

void PutField16(MutableBytes bytes, size_t offset, uint16_t value);
void PutField32(MutableBytes bytes, size_t offset, uint32_t value);

/// Sets the total length to the datagram's size, and the header checksum.
void FinishIpHeader(MutableBytes datagram);

/// Sets the ICMP, TCP or UDP checksum of a whole datagram.
void FinishTransportChecksum(MutableBytes datagram);

/// These build complete datagrams with right checksums. Lengths and checksums in the headers given are not read.
ByteBuffer BuildTcpDatagram(Ipv4Address source, Ipv4Address dest, uint16_t identification, const TcpHeader& tcp);
ByteBuffer BuildDatagram(Ipv4Address source, Ipv4Address dest, uint16_t identification, IpProtocol protocol,
                         ByteView transport);

ByteBuffer BuildEthernetFrame(const MacAddress& source, const MacAddress& dest, ByteView datagram, VlanTags tags = {});

}  // namespace ql
