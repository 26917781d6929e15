#include "capture/session/udp/UdpSession.h"

#include "capture/session/content/ContentConditions.h"

namespace ql {

const ConditionMap& CUdpSession::GetConditionMap() const {
    static const ConditionMap map{&CNSession::GetConditionMap(), {{Condition::Bytes, kSearch<MatchBytes>}}};
    return map;
}

}  // namespace ql
