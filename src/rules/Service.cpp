#include "rules/Service.h"

#include "core/Trace.h"
#include "driver/CaptureDriver.h"
#include "rules/db/PolicyRows.h"

namespace ql {
namespace {

std::string BlockPage(std::string_view message) {
    constexpr std::string_view kHead = "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nPragma: No-Cache\r\n\r\n";
    if (message.empty()) return Format("%s<html></html>", kHead);
    return Format("%s<html><p><p>%s<p><p></html>", kHead, message);
}

std::string BlockText(ParserId parser, std::string_view message) {
    switch (parser) {
        case ParserId::DefaultUdp:
        case ParserId::DnsTcp:
        case ParserId::DnsUdp:
            return {};
        case ParserId::Smtp:
        case ParserId::Pop:
        case ParserId::Nntp:
        case ParserId::Telnet:
        case ParserId::Ftp:
        case ParserId::Imap:
            return Format("\r\n\t%s\r\n", message);
        case ParserId::Http:
            return BlockPage(message);
        default:
            return Format("\r\n%s\r\n", message);
    }
}

}  // namespace

SessionType CService::GetSessionType(NewsKind newsKind) const {
    switch (parser.parserId) {
        case ParserId::Smtp:
            return SessionType::Smtp;
        case ParserId::Pop:
            return SessionType::Pop3;
        case ParserId::Nntp:
            if (newsKind == NewsKind::Posting) return SessionType::NntpPosting;
            return newsKind == NewsKind::IncomingArticle ? SessionType::NntpIncoming : SessionType::Nntp;
        case ParserId::Telnet:
            return SessionType::Telnet;
        case ParserId::Ftp:
            return SessionType::Ftp;
        case ParserId::Http:
            return SessionType::Http;
        case ParserId::Imap:
            return SessionType::Imap;
        default:
            return SessionType::Other;
    }
}

std::string CService::FormatBlockMsg(std::string_view message) const {
    if (!IsBlockable()) {
        TraceWrite("Error FormatBlockMsg was called for non-blockable service.\r\n");
        return {};
    }
    return BlockText(parser.parserId, message).substr(0, kMaxBlockText);
}

void CService::AddToDriver(CaptureDriver& driver) const {
    if (!deleted) driver.AddService({.id = id, .protocol = protocol, .ranges = ranges});
}

void CService::AddCaptureFilter(CaptureDriver& driver, uint32_t filterId) const {
    if (!deleted) driver.AddCaptureFilter({.id = filterId, .serviceId = id, .active = true});
}

ServicePtr MakeService(const ServiceRow& row, const CParserEntry& parser) {
    const auto service = std::make_shared<CService>();
    service->id = row.id;
    service->name = row.name;
    service->protocol = row.protocol;
    service->ranges = row.ranges;
    service->parser = parser;
    service->textual = row.textual;
    service->deleted = row.deleted;
    return service;
}

void DnsFlags::SetFor(const CService& service, bool value) {
    if (service.parser.parserId == ParserId::DnsTcp && service.protocol == IpProtocol::Tcp) tcp = value;
    if (service.parser.parserId == ParserId::DnsUdp && service.protocol == IpProtocol::Udp) udp = value;
}

}  // namespace ql
