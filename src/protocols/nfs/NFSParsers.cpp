#include "protocols/nfs/NFSParsers.h"

#include "protocols/generic/DefaultParsers.h"

namespace ql {
namespace {

class CNFSTcpSession final : public CDefaultTcpSession {
public:
    using CDefaultTcpSession::CDefaultTcpSession;

    void Update(Direction direction, std::string_view bytes) override {
        Store(direction, bytes);
        m_blockBytes += bytes.size();
        if (m_blockBytes < kBlockSize) return;
        m_blockBytes = 0;
        SendBlockToRules();
    }

private:
    static constexpr size_t kBlockSize = 64 << 10;

    size_t m_blockBytes = 0;
};

using CNFSUdpSession = CDefaultUdpSession;

}  // namespace

CNFSTcpParser::CNFSTcpParser(ParserContext& context)
    : CTcpParser(context, ParserId::NfsTcp, "NFS over TCP parser", CreateSession<CNFSTcpSession>) {}

CNFSUdpParser::CNFSUdpParser(ParserContext& context)
    : CUdpParser(context, ParserId::NfsUdp, "NFS over UDP parser", CreateSession<CNFSUdpSession>) {}

}  // namespace ql
