// What a courier is given for one try at a delivery.
#pragma once

#include <stop_token>
#include <string>

#include "outbox/FailureTrace.h"
#include "outbox/OwnTraffic.h"
#include "platform/Error.h"

namespace ql {

struct OutboxSettings {
    int retries = 5;
    Duration retryPause = 10s;  // before the first retry; it doubles with each further one
    std::string modemDevice = "/dev/modem";
    std::string snmpCommunity = "public";
};

// A failure that another try would not mend. After any other Error the delivery is retried.
class FinalError : public Error {
public:
    using Error::Error;
};

struct Attempt {
    static constexpr Duration kTimeLimit = 30s;

    OutboxSettings settings;
    OwnTraffic& ownTraffic;
    FailureTrace& failures;
    std::stop_token stop;
};

}  // namespace ql
