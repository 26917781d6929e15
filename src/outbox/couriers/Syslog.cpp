// One datagram to a syslog server. It is not retried: nobody would learn of its loss anyway.
#include <netdb.h>
#include <unistd.h>

#include <cerrno>

#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/Reach.h"

namespace ql {
namespace {

constexpr uint16_t kSyslogPort = 514;
constexpr size_t kLongestDatagram = 65'000;

// Collectors may filter on this form, though it has no host name and a blank in its tag.
std::string Datagram(const SyslogMessage& message) {
    const std::string time = FormatLocalTime(message.time, "%b %e %H:%M:%S");
    return Format("<%d>%.15s %s[%d]: %s", message.code, time, "Vantrel Quenderlane-3", getpid(), message.text)
        .substr(0, kLongestDatagram);
}

}  // namespace

void Deliver(const SyslogMessage& message, const Attempt& attempt) {
    Endpoint server;
    Socket socket;
    try {
        server = ResolveReceiver(message.host, kSyslogPort);
    } catch (const Error&) {
        return attempt.failures.Write("Socket error %x while trying to resolve host name %s for syslog notification\n",
                                      HOST_NOT_FOUND, message.host);
    }
    try {
        socket = Socket::ConnectUdp(server);
    } catch (const Error&) {
        return attempt.failures.Write("Socket error %x while trying to create socket for syslog notification\n", errno);
    }
    try {
        attempt.ownTraffic.Note(socket.LocalEndpoint(), server);
        socket.Send(AsBytes(Datagram(message)), Attempt::kTimeLimit, attempt.stop);
    } catch (const Error&) {
        attempt.failures.Write("Socket error %x while trying to send syslog notification\n", errno);
    }
}

}  // namespace ql
