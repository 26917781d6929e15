// How much memory this process holds, for the benchmarks to print beside their times.
#pragma once

#include <cstddef>

namespace ql {

/// The resident set, in whole megabytes; 0 when it cannot be read.
size_t ResidentMegabytes();

}  // namespace ql
