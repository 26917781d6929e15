#include "core/Format.h"

#include <fmt/args.h>
#include <fmt/printf.h>

namespace ql {

std::string FormatList(std::string_view format, FormatArguments arguments) {
    fmt::dynamic_format_arg_store<fmt::printf_context> store;
    for (const FormatArgument& argument : arguments) {
        std::visit([&](const auto& value) { store.push_back(value); }, argument.value);
    }
    try {
        return fmt::vsprintf(fmt::string_view(format), fmt::printf_args(store));
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

}  // namespace ql
