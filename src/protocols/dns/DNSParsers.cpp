#include "protocols/dns/DNSParsers.h"

#include "capture/session/tcp/TcpSession.h"
#include "platform/ByteReader.h"
#include "protocols/dns/DnsMessage.h"

namespace ql {
namespace {

/// A query and its answer.
constexpr size_t kDatagramsPerSession = 2;

/// What the sessions over TCP and over UDP have in common.
template <class Base>
class DnsSession : public Base {
public:
    template <class Transport>
    DnsSession(Transport& transport, DnsQueries& queries) : Base(transport), m_queries(queries) {}

protected:
    void OnMessage(Direction sender, ByteView message) {
        m_queries.StoreDnsAnswers(this->Endpoints(), sender, message);
        m_sawAnyQuery = m_sawAnyQuery || IsDnsAnyQuery(message);
    }

    const ConditionMap& GetConditionMap() const override {
        static const ConditionMap map{&Base::GetConditionMap(),
                                      {{Condition::DnsAnyQuery, kCall<&DnsSession::MatchAnyQuery>}}};
        return map;
    }

private:
    bool MatchAnyQuery(CRulePacket& packet, const RuleParams& /*params*/) {
        return packet.IsClosing() && m_sawAnyQuery;
    }

    DnsQueries& m_queries;
    bool m_sawAnyQuery = false;
};

class CDNSUdpSession final : public DnsSession<CUdpSession> {
public:
    using DnsSession::DnsSession;

    void Update(Direction direction, std::string_view datagram) override {
        StoreFragment(direction, datagram);
        OnMessage(direction, AsBytes(datagram));
    }

    size_t GetMaxPackets() const override { return kDatagramsPerSession; }
};

class CDNSTcpSession final : public DnsSession<CTcpSession> {
public:
    using DnsSession::DnsSession;

    void Update(Direction direction, std::string_view bytes) override {
        Store(direction, bytes);
        if (m_lostTrack[direction]) return;
        std::string& unread = m_unread[direction];
        unread += bytes;
        unread.erase(0, ReadMessages(direction, AsBytes(unread)));
    }

    /// Blanks must not pass for an address or a length.
    void OnGap(Direction direction, uint64_t length) override {
        m_lostTrack[direction] = true;
        CTcpSession::OnGap(direction, length);
    }

    Duration GetTimeout() const override { return TimeoutOnceUsed(60s); }

private:
    /// Each message follows its length. Returns how many bytes the whole ones take.
    size_t ReadMessages(Direction direction, ByteView bytes) {
        ByteReader in(bytes);
        for (size_t used = 0;; used = in.Position()) {
            const ByteView message = in.Bytes(in.U16BE());
            if (in.Overrun()) return used;
            OnMessage(direction, message);
        }
    }

    PerDirection<std::string> m_unread;
    PerDirection<bool> m_lostTrack;
};

/// Makes sessions that share one table of queries.
template <class Session>
auto SessionsSharingQueries(DnsQueries::AnswerHandler onAnswer) {
    return [queries = std::make_shared<DnsQueries>(std::move(onAnswer))](auto& transport) {
        return std::make_unique<Session>(transport, *queries);
    };
}

}  // namespace

CDNSTcpParser::CDNSTcpParser(ParserContext& context, DnsQueries::AnswerHandler onAnswer)
    : CTcpParser(context, ParserId::DnsTcp, "DNS over TCP parser",
                 SessionsSharingQueries<CDNSTcpSession>(std::move(onAnswer))) {}

CDNSUdpParser::CDNSUdpParser(ParserContext& context, DnsQueries::AnswerHandler onAnswer)
    : CUdpParser(context, ParserId::DnsUdp, "DNS over UDP parser",
                 SessionsSharingQueries<CDNSUdpSession>(std::move(onAnswer))) {}

}  // namespace ql
