// What all our programs do around their work.
#pragma once

#include <functional>
#include <span>

namespace ql {

/// Makes every new file private, runs the work on the arguments after the program's name, and turns an exception into
/// its reason on standard error and the status 1.
int ProgramMain(int argc, char** argv, const std::function<int(std::span<char*>)>& work);

}  // namespace ql
