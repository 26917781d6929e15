// The addresses in header fields such as From and To.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct MailAddress {
    std::string personalName = {};
    std::string route = {};
    std::string mailbox = {};
    std::string host = {};

    bool operator==(const MailAddress&) const = default;
};

/// No real field comes near it; the addresses beyond it are not read.
inline constexpr size_t kMostAddresses = 10000;

/// The addresses of an unfolded field value, those in groups too; nothing when one of them is malformed.
std::optional<std::vector<MailAddress>> ParseAddressList(std::string_view value);

/// "mailbox@host", or the mailbox alone.
std::string FormatMailAddress(const MailAddress& address);
/// "Name <mailbox@host>", or the address alone.
std::string FormatAddress(const MailAddress& address);

}  // namespace ql
