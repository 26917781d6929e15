// The failure of a start or of a user's operation, with a sentence fit to show.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ql {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The system's words for an error number; without one, for the calling thread's errno.
std::string ErrorText(int number);
std::string ErrorText();

/// "Cannot VERB PATH: REASON", the reason taken from errno.
Error FileError(std::string_view verb, const std::filesystem::path& path);

}  // namespace ql
