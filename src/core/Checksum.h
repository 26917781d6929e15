// The Internet checksums of RFC 1071, for verifying captured packets and for building our own.
#pragma once

#include <cstdint>

#include "platform/Bytes.h"

namespace ql {

/// Results are numbers in host order: write them big-endian. Bytes that hold their right checksum give 0.
uint16_t InetChecksum(ByteView data);

/// The TCP or UDP checksum of `transport` (header and payload) under the IPv4 header that `ipHeader` begins with.
uint16_t PseudoHeaderChecksum(ByteView ipHeader, ByteView transport);

/// The sum of the pseudo-header alone: what a sender leaves in the checksum field for its network card to finish.
uint16_t PseudoHeaderSum(ByteView ipHeader, uint16_t transportLength);

}  // namespace ql
