// A service: a named set of port ranges of one IP protocol, followed by one parser.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ProtocolNames.h"
#include "core/Records.h"
#include "driver/PortMap.h"
#include "rules/ParserEntry.h"
#include "rules/RuleCodes.h"

namespace ql {

class CaptureDriver;
struct ServiceRow;

/// Packets carry a plain pointer to it; a session that keeps one shares it.
struct CService : std::enable_shared_from_this<CService> {
    static constexpr size_t kMaxBlockText = 4999;

    ServiceId id = kUnsavedId;
    std::string name{};
    IpProtocol protocol = IpProtocol::Tcp;
    std::vector<PortRange> ranges{};
    CParserEntry parser{};
    bool textual = false;
    bool deleted = false;

    SessionType GetSessionType(NewsKind newsKind = NewsKind::Session) const;
    /// What goes with the session type in records: the id for the type Other, else 0.
    ServiceId OtherServiceId() const { return GetSessionType() == SessionType::Other ? id : 0; }

    bool IsBlockable() const { return protocol == IpProtocol::Tcp || parser.udpBlocking; }
    /// What a blocked client receives: the message, dressed for the protocol.
    std::string FormatBlockMsg(std::string_view message) const;

    void AddToDriver(CaptureDriver& driver) const;
    /// Has the service's traffic parsed whatever the events and exclusions say.
    void AddCaptureFilter(CaptureDriver& driver, uint32_t filterId) const;
};

using ServicePtr = std::shared_ptr<const CService>;

ServicePtr MakeService(const ServiceRow& row, const CParserEntry& parser);

/// A yes or no for DNS over each of its two protocols.
struct DnsFlags {
    bool tcp = false;
    bool udp = false;

    /// Does nothing for a service that is not DNS.
    void SetFor(const CService& service, bool value);
};

}  // namespace ql
