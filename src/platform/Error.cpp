#include "platform/Error.h"

#include <cerrno>
#include <system_error>

namespace ql {

std::string ErrorText(int number) {
    return std::generic_category().message(number);
}

std::string ErrorText() {
    return ErrorText(errno);
}

Error FileError(std::string_view verb, const std::filesystem::path& path) {
    const std::string reason = ErrorText();
    return Error("Cannot " + std::string(verb) + " " + path.string() + ": " + reason);
}

}  // namespace ql
