// Serial lines.
#pragma once

#include "platform/File.h"

namespace ql {

enum class Parity { None, Odd, Even };

// Raw and non-blocking, with one stop bit and eight data bits, or seven and a parity bit. A rate of 0 keeps the
// port's own. Closing it hangs a modem up. Throws Error, also while another holds the port.
Descriptor OpenSerialPort(const Path& device, int baud, Parity parity);

}  // namespace ql
