#include "protocols/Parsers.h"

#include "capture/names/NameLearner.h"
#include "platform/WorkerThread.h"
#include "protocols/dns/DNSParsers.h"
#include "protocols/ftp/ParserFTP.h"
#include "protocols/generic/DefaultParsers.h"
#include "protocols/http/ParserHTTP.h"
#include "protocols/imap/ParserIMAP.h"
#include "protocols/nfs/NFSParsers.h"
#include "protocols/nntp/ParserNNTP.h"
#include "protocols/pop/ParserPOP.h"
#include "protocols/smtp/ParserSMTP.h"
#include "protocols/telnet/ParserTELNET.h"

#include <algorithm>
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

// Web traffic is most of what a segment carries, more than one thread can follow from eight cores on. Below that,
// the threads before and after the parser are the limit, and the cost of handing each page of frames to several
// workers outweighs what they gain.
std::unique_ptr<CParser> MakeHttp(const ProtocolContext& context) {
    constexpr size_t kCoresForTwo = 8;
    const size_t cores = UsableCores();
    const size_t workers = cores < kCoresForTwo ? 1 : std::clamp<size_t>(cores / kCoresForTwo, 2, 4);
    return std::make_unique<CParserHTTP>(context.sessions, context.web, workers);
}

// In the order of ParserId.
constexpr std::array<Factory, kParserCount> kFactories{
    Make<CDefaultTcpParser>,  //
    Make<CDefaultUdpParser>,  //
    Make<CParserSMTP>,        //
    Make<CParserPOP>,         //
    Make<CParserNNTP>,        //
    Make<CParserTELNET>,      //
    Make<CParserFTP>,         //
    MakeHttp,                 //
    MakeDns<CDNSTcpParser>,   //
    MakeDns<CDNSUdpParser>,   //
    Make<CNFSTcpParser>,      //
    Make<CNFSUdpParser>,      //
    Make<CParserIMAP>,        //
};

}  // namespace

std::unique_ptr<CParser> CreateParser(ParserId id, const ProtocolContext& context) {
    return kFactories.at(static_cast<size_t>(id))(context);
}

}  // namespace ql
