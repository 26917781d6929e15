// Reads what the monitor needs of a name-service message: its questions and the addresses that answer them.
#pragma once

#include "platform/Address.h"
#include "platform/Bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace ql {

/// A query for the IPv4 addresses of one name, or the successful response to one.
struct DnsAddressMessage {
    uint16_t id = 0;
    bool isResponse = false;
    std::string name;                      ///< of the question, without a final dot
    std::vector<Ipv4Address> addresses{};  ///< as far as the answers can be read, whatever aliases lead to them
};

/// Nothing for any other message, and for a malformed one.
std::optional<DnsAddressMessage> ReadDnsAddressMessage(ByteView message);

/// Whether it is a query, with recursion desired, for records of any type.
bool IsDnsAnyQuery(ByteView message);

}  // namespace ql
