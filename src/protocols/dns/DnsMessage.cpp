#include "protocols/dns/DnsMessage.h"

#include "platform/ByteReader.h"

#include <algorithm>

namespace ql {
namespace {

constexpr uint16_t kResponse = 0x8000;
constexpr uint16_t kTruncated = 0x0200;
constexpr uint16_t kRecursionDesired = 0x0100;
constexpr uint16_t kResponseCode = 0x000F;

constexpr uint16_t kTypeAddress = 1;
constexpr uint16_t kTypeAny = 255;
constexpr uint16_t kClassInternet = 1;

constexpr uint8_t kPointer = 0xC0;
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxName = 255;

struct Header {
    uint16_t id;
    uint16_t flags;
    uint16_t questions;
    uint16_t answers;
};

Header ReadHeader(ByteReader& in) {
    const Header header{.id = in.U16BE(), .flags = in.U16BE(), .questions = in.U16BE(), .answers = in.U16BE()};
    in.Skip(2 * sizeof(uint16_t));
    return header;
}

void SkipName(ByteReader& in) {
    for (uint8_t length = in.U8(); length != 0; length = in.U8()) {
        if (length >= kPointer) return in.Skip(1);
        in.Skip(length);
    }
}

/// The first name of a message has nothing before it to point to, so no pointer is ever followed.
std::optional<std::string> ReadFirstName(ByteReader& in) {
    std::string name;
    for (uint8_t length = in.U8(); length != 0; length = in.U8()) {
        if (length > kMaxLabel || name.size() + length >= kMaxName) return std::nullopt;
        if (!name.empty()) name += '.';
        name += in.Text(length);
    }
    const bool printable = std::ranges::all_of(name, [](unsigned char c) { return c > ' '; });
    if (in.Overrun() || name.empty() || !printable) return std::nullopt;
    return name;
}

bool ReadIsAddressType(ByteReader& in) {
    const uint16_t type = in.U16BE();
    return in.U16BE() == kClassInternet && type == kTypeAddress;
}

std::vector<Ipv4Address> ReadAddresses(ByteReader& in, size_t records) {
    std::vector<Ipv4Address> addresses;
    for (; records > 0 && !in.Overrun(); --records) {
        SkipName(in);
        const bool isAddress = ReadIsAddressType(in);
        in.Skip(sizeof(uint32_t));  // time to live
        ByteReader data(in.Bytes(in.U16BE()));
        if (isAddress && data.Remaining() == sizeof(Ipv4Address)) addresses.push_back(data.Read<Ipv4Address>());
    }
    return addresses;
}

}  // namespace

std::optional<DnsAddressMessage> ReadDnsAddressMessage(ByteView message) {
    ByteReader in(message);
    const Header header = ReadHeader(in);
    if (header.questions != 1 || (header.flags & (kTruncated | kResponseCode)) != 0) return std::nullopt;
    std::optional<std::string> name = ReadFirstName(in);
    if (!name || !ReadIsAddressType(in)) return std::nullopt;

    DnsAddressMessage result{.id = header.id, .isResponse = (header.flags & kResponse) != 0, .name = std::move(*name)};
    if (result.isResponse) result.addresses = ReadAddresses(in, header.answers);
    return result;
}

bool IsDnsAnyQuery(ByteView message) {
    ByteReader in(message);
    const Header header = ReadHeader(in);
    if ((header.flags & (kResponse | kRecursionDesired)) != kRecursionDesired) return false;
    for (size_t question = 0; question < header.questions && !in.Overrun(); ++question) {
        SkipName(in);
        const uint16_t type = in.U16BE();
        in.Skip(sizeof(uint16_t));  // class
        if (type == kTypeAny && !in.Overrun()) return true;
    }
    return false;
}

}  // namespace ql
