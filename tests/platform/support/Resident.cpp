/*
 * Reads the resident page count from /proc/self/statm and converts it to megabytes.
 */
#include "platform/support/Resident.h"

#include <cstdio>

namespace ql {

size_t ResidentMegabytes() {
    // Counts on pages of 4 KiB: 2600 pages give 10.
    constexpr size_t kPagesPerMegabyte = 256;
    size_t pages = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%*u %zu", &pages) != 1) pages = 0;
        std::fclose(file);
    }
    return pages / kPagesPerMegabyte;
}

}  // namespace ql
