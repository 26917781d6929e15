// The messages that tell who is logged on: a payload of the file-sharing ports, and what an agent sends.
#include <cstdlib>

#include "capture/names/GVCPConnection.h"
#include "capture/names/SmbMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const ByteView bytes(data, size);
    // The name must be fit for the text table.
    const auto message = ReadSmbLogonMessage(bytes);
    if (message && (message->user.size() > 255 || message->user.find('\0') != std::string::npos)) std::abort();

    static const CBlowfish cipher("key");
    CGVCPConnection connection({}, cipher, [](const UserLogon&) {});
    if (connection.Receive(bytes.first(size / 2))) connection.Receive(bytes.subspan(size / 2));
    return 0;
}
