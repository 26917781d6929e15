#include "actions/export/LogCopy.h"

#include <cerrno>

#include "core/Format.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr size_t kNames = 0x10000;

std::pair<File, Path> CreateUnique(const Path& folder, size_t firstGuess) {
    for (size_t tried = 0; tried < kNames; ++tried) {
        Path path = folder / Format("qz3%04X.tmp", (firstGuess + tried) % kNames);
        if (File file = File::Open(path, File::Mode::CreateNew)) return {std::move(file), std::move(path)};
        if (errno != EEXIST) break;
    }
    throw FileError("create a file in", folder);
}

}  // namespace

void CopyLogInto(const Path& log, const Path& folder) {
    if (folder.empty()) throw Error("No export folder is set.");
    const File source = File::Open(log, File::Mode::Read);
    if (!source) throw FileError("read", log);

    const auto [target, path] = CreateUnique(folder, std::filesystem::hash_value(log) % kNames);
    if (CopyContent(source, target)) return;
    const Error failure = FileError("write", path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw failure;
}

}  // namespace ql
