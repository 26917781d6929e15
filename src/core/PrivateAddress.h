// The address ranges of RFC 1918, which count as the user's own network wherever one is defined.
#pragma once

#include "platform/Address.h"

namespace ql {

constexpr bool IsPrivateAddress(Ipv4Address address) {
    const auto& bytes = address.bytes;
    return bytes[0] == 10 || (bytes[0] == 172 && bytes[1] / 16 == 1) || (bytes[0] == 192 && bytes[1] == 168);
}

}  // namespace ql
