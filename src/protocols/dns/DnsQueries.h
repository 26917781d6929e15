// Pairs name-service responses with the queries that were seen, so that nobody can name a station by sending an
// answer that was not asked for. It outlasts the sessions: a resolver's two queries already use one up.
#pragma once

#include "capture/session/Direction.h"
#include "capture/session/SessionEndpoints.h"
#include "platform/KeyedHash.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace ql {

struct DnsAddressMessage;

class DnsQueries {
public:
    using AnswerHandler = std::function<void(Ipv4Address address, std::string_view name)>;

    /// How many of the latest queries can still be answered.
    static constexpr size_t kCapacity = 16384;

    explicit DnsQueries(AnswerHandler onAnswer) : m_onAnswer(std::move(onAnswer)) {}

    /// Remembers a query; hands on the addresses of a response to one, once, under the name that was asked for.
    void StoreDnsAnswers(const SessionEndpoints& endpoints, Direction sender, ByteView message);

private:
    void Remember(uint64_t fingerprint);

    AnswerHandler m_onAnswer;
    std::unordered_map<uint64_t, bool> m_awaited;  ///< by fingerprint; false once answered
    std::deque<uint64_t> m_order;
};

}  // namespace ql
