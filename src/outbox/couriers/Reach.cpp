#include "outbox/couriers/Reach.h"

#include "core/Ascii.h"
#include "outbox/Messages.h"

namespace ql {

Endpoint ResolveReceiver(std::string_view receiver, uint16_t usualPort) {
    const auto [host, portText] = SplitOnce(Trim(receiver), ':');
    const std::optional<uint16_t> port = portText.empty() ? usualPort : ParseNumber<uint16_t>(portText);
    if (!IsHostName(host) || !port) throw FinalError(Format("\"%s\" is neither host nor host:port", receiver));
    const std::optional<Ipv4Address> address = ResolveHost(std::string(host));
    if (!address) throw Error(Format("the name %s does not resolve", host));
    return {*address, *port};
}

void RunCourier(const ProgramCall& call, const Attempt& attempt) {
    ProgramResult result;
    try {
        result = RunProgram(call, Attempt::kTimeLimit, attempt.stop);
    } catch (const Error& notInstalled) {
        throw FinalError(notInstalled.what());
    }
    if (result.killed) throw Error(Format("%s did not end in time", call.program));
    if (!result.Succeeded())
        throw Error(Format("%s ended with status %d: %s", call.program, result.status, Trim(result.output)));
}

}  // namespace ql
