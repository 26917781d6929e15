#include "capture/session/tcp/TcpSession.h"

#include "capture/session/SessionTable.h"
#include "capture/session/content/ContentConditions.h"
#include "capture/session/tcp/TcpConnection.h"
#include "core/Options.h"

namespace ql {

Duration CTcpSession::GetTimeout() const {
    constexpr int32_t kMaxMinutes = 32767;
    return TimeoutOnceUsed(
        std::chrono::minutes(std::clamp<int32_t>(Context().options.sessionTimeoutMinutes, 1, kMaxMinutes)));
}

CTcpSession::CTcpSession(TcpConnection& connection) : CNSession(connection) {}

TcpConnection& CTcpSession::Connection() const {
    return static_cast<TcpConnection&>(GetFlow());
}

void CTcpSession::OnGap(Direction direction, uint64_t length) {
    Update(direction, TakeBlanks(length));
}

std::string CTcpSession::TakeBlanks(uint64_t length) {
    return GetFlow().Table().Gaps().TakeBlanks(length);
}

const ConditionMap& CTcpSession::GetConditionMap() const {
    static const ConditionMap map{&CNSession::GetConditionMap(),
                                  {
                                      {Condition::ServerText, kSearch<MatchServerText>},
                                      {Condition::Text, kSearch<MatchText>},
                                      {Condition::Bytes, kSearch<MatchBytes>},
                                      {Condition::RequestReply, kSearch<MatchRequestReply>},
                                      {Condition::LongRequest, kSearch<MatchLongRequest>},
                                      {Condition::AnyString, kSearch<MatchAnyString>},
                                  }};
    return map;
}

void CTcpSession::BlockSession(EventId event, std::string_view message) {
    Connection().BlockConnection(event, message);
}

bool CTcpSession::KillSession() {
    return Connection().BlockConnection(BuiltInEvent::kUserIntervention, Context().options.defaultBlockMessage.Get());
}

}  // namespace ql
