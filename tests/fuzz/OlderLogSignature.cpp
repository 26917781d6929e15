// Any file is tested for a signature without harm.
#include "actions/Encryptor.h"
#include "platform/support/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ql::TempFolder folder;
    const ql::Path path = folder / (size % 2 == 0 ? "log.dir" : "log");
    ql::WriteText(path, ql::AsText({data, size}));
    ql::CEncryptor::VerifySignature(path);
    return 0;
}
