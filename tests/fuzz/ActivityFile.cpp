// Whatever the recent-activity tree accepts as its file, it must be able to count on, age and save again.
#include <cstdlib>

#include "store/activity/ActivityFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const auto leaves = ReadActivityFile({data, size});
    if (!leaves) return 0;

    constexpr Seconds kNow = 1'800'000'000;
    ActivityTree tree;
    tree.Restore(*leaves);
    for (const ActivityRow& row : tree.Rows())
        tree.Count({.client = row.server, .server = row.client, .protocol = row.service.Protocol(), .bytes = 60}, kNow);
    tree.RemoveIdle(kNow + 600);
    if (!ReadActivityFile(WriteActivityFile(tree.Export()))) std::abort();
    return 0;
}
