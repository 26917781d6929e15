// Whatever a domain-controller agent sends, in two pieces.
#include "capture/names/GVCPConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    static const CBlowfish cipher("key");
    CGVCPConnection connection({}, cipher, [](const UserLogon&) {});
    const ByteView bytes(data, size);
    if (connection.Receive(bytes.first(size / 2))) connection.Receive(bytes.subspan(size / 2));
    return 0;
}
