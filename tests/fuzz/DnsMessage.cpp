// Any bytes as a name-service message.
#include "protocols/dns/DnsMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ql::ReadDnsAddressMessage({data, size});
    ql::IsDnsAnyQuery({data, size});
    return 0;
}
