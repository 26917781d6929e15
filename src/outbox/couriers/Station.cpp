// Pop-up messages for Windows workstations, through the Samba client.
#include "outbox/couriers/Couriers.h"
#include "platform/Process.h"

namespace ql {

void Deliver(const StationMessage& message, const Attempt& attempt) {
    constexpr int kNotInstalled = 127;
    constexpr uint16_t kSessionServicePort = 139;
    attempt.ownTraffic.NoteAnyPort(message.target, kSessionServicePort);

    int status = kNotInstalled;
    try {
        status = RunProgram({"smbclient", {"-N", "--message=" + message.target}, message.text}, Attempt::kTimeLimit,
                            attempt.stop)
                     .status;
    } catch (const Error& error) {
        attempt.failures.Write("%s", error.what());
    }
    if (status == 0) return;
    attempt.failures.Report("Cannot send NT message \"%s\" to the station %s; error %d\n", message.configuredText,
                            message.configuredTarget, status);
}

}  // namespace ql
