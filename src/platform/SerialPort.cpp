#include "platform/SerialPort.h"

#include <fcntl.h>
#include <termios.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace ql {

Descriptor OpenSerialPort(const Path& device, int baud, Parity parity) {
    Descriptor port(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    termios mode{};
    if (!port || !TryLock(port, LockKind::Exclusive) || tcgetattr(port.Number(), &mode) != 0)
        throw FileError("open the serial port", device);

    cfmakeraw(&mode);
    mode.c_cflag &= ~tcflag_t{CSIZE | CSTOPB | PARENB | PARODD};
    mode.c_cflag |= CLOCAL | CREAD | HUPCL | (parity == Parity::None ? CS8 : CS7 | PARENB);
    if (parity == Parity::Odd) mode.c_cflag |= PARODD;
    if (baud != 0 && cfsetspeed(&mode, static_cast<speed_t>(baud)) != 0) throw FileError("set the rate of", device);
    // EINVAL: all was set but a framing that the line does not have, as with a virtual modem.
    if (tcsetattr(port.Number(), TCSAFLUSH, &mode) != 0 && errno != EINVAL) throw FileError("set up", device);
    return port;
}

}  // namespace ql
