/*
 * Gives each test a private folder that lives as long as its object, and short ways to read and
 * write text there.
 */
#include "platform/support/TempFolder.h"

#include <cstdlib>

#include "platform/Error.h"

namespace ql {

TempFolder::TempFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "ql-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw FileError("create", pattern);
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error is swallowed because a destructor must not throw.
    remove_all(m_path, ignored);
}

std::string ReadText(const Path& path) {
    // An unreadable file yields an empty text, which lets callers poll for it.
    return std::string(AsText(ReadFile(path).value_or(ByteBuffer())));
}

void WriteText(const Path& path, std::string_view text) {
    if (!MakePrivateFolder(path.parent_path()) || !File::Open(path, File::Mode::Replace).Write(AsBytes(text))) {
        throw FileError("write", path);
    }
}

}  // namespace ql
