#include "protocols/Parsers.h"

#include "capture/names/NameLearner.h"
#include "protocols/dns/DNSParsers.h"
#include "protocols/generic/DefaultParsers.h"
#include "protocols/http/ParserHTTP.h"
#include "protocols/nfs/NFSParsers.h"
#include "protocols/telnet/ParserTELNET.h"

#include <array>

namespace ql {
namespace {

using Factory = std::unique_ptr<CParser> (*)(const ProtocolContext&);

template <class Parser>
std::unique_ptr<CParser> Make(const ProtocolContext& context) {
    return std::make_unique<Parser>(context.sessions);
}

template <class Parser>
std::unique_ptr<CParser> MakeDns(const ProtocolContext& context) {
    return std::make_unique<Parser>(
        context.sessions,
        [&names = context.names](Ipv4Address address, std::string_view name) { names.OnDnsAnswer(address, name); });
}

std::unique_ptr<CParser> MakeHttp(const ProtocolContext& context) {
    return std::make_unique<CParserHTTP>(context.sessions, context.web);
}

/// Follows the services of a protocol as plain data.
template <ParserId Id>
std::unique_ptr<CParser> MakePlain(const ProtocolContext& context) {
    return std::make_unique<CTcpParser>(context.sessions, Id, "Default TCP parser",
                                        CTcpParser::CreateSession<CDefaultTcpSession>);
}

// In the order of ParserId.
constexpr std::array<Factory, kParserCount> kFactories{
    Make<CDefaultTcpParser>,    //
    Make<CDefaultUdpParser>,    //
    MakePlain<ParserId::Smtp>,  //
    MakePlain<ParserId::Pop>,   //
    MakePlain<ParserId::Nntp>,  //
    Make<CParserTELNET>,        //
    MakePlain<ParserId::Ftp>,   //
    MakeHttp,                   //
    MakeDns<CDNSTcpParser>,     //
    MakeDns<CDNSUdpParser>,     //
    Make<CNFSTcpParser>,        //
    Make<CNFSUdpParser>,        //
    MakePlain<ParserId::Imap>,  //
};

}  // namespace

std::unique_ptr<CParser> CreateParser(ParserId id, const ProtocolContext& context) {
    return kFactories.at(static_cast<size_t>(id))(context);
}

}  // namespace ql
