#include "app/ProgramMain.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace ql {

int ProgramMain(int argc, char** argv, const std::function<int(std::span<char*>)>& work) {
    umask(S_IRWXG | S_IRWXO);
    try {
        return work(std::span(argv, static_cast<size_t>(argc)).subspan(argc > 0 ? 1 : 0));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_FAILURE;
    }
}

}  // namespace ql
