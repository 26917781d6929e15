// Any payload of the file-sharing ports; a user name that comes of it must be fit for the text table.
#include <cstdlib>

#include "capture/names/SmbMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto message = ql::ReadSmbLogonMessage({data, size});
    if (message && (message->user.size() > 255 || message->user.find('\0') != std::string::npos)) std::abort();
    return 0;
}
