// The rows of table Parsers, by which a service names the parser that follows its sessions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/ObjectList.h"

namespace ql {

/// Column QZID.
enum class ParserId : int16_t {
    DefaultTcp = 0,
    DefaultUdp = 1,
    Smtp = 2,
    Pop = 3,
    Nntp = 4,
    Telnet = 5,
    Ftp = 6,
    Http = 7,
    DnsTcp = 8,
    DnsUdp = 9,
    NfsTcp = 10,
    NfsUdp = 11,
    Imap = 12,
};

inline constexpr size_t kParserCount = 13;

struct CParserEntry {
    int32_t id = 0;
    ParserId parserId = ParserId::DefaultTcp;
    std::string name{};
    int16_t queueId = 0;
    bool udpBlocking = false;  ///< its services may be blocked even over UDP
};

class CParserList : public ObjectList<const CParserEntry> {
public:
    void Add(const CParserEntry& entry);
    /// Of two with the same parser id, the one added last.
    Pointer FindByQZID(ParserId parserId) const;
};

}  // namespace ql
