// Texts with printf formats. Each argument carries its type, so a wrong format cannot misread it.
#pragma once

#include <concepts>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Address.h"
#include "platform/Bytes.h"

namespace ql {

/// A number, a character or a text. Enumerations count as numbers, addresses and paths as texts.
struct FormatArgument {
    template <std::integral T>
    FormatArgument(T number) : value(Widen(number)) {}
    template <class T>
    requires std::is_enum_v<T> FormatArgument(T code) : value(Widen(static_cast<std::underlying_type_t<T>>(code))) {}
    FormatArgument(BigEndian16 number) : value(int32_t{number}) {}
    FormatArgument(double number) : value(number) {}
    FormatArgument(const char* text) : value(std::string(text ? text : "")) {}
    FormatArgument(std::string_view text) : value(std::string(text)) {}
    FormatArgument(const std::string& text) : value(text) {}
    FormatArgument(const std::filesystem::path& path) : value(path.string()) {}
    FormatArgument(Ipv4Address address) : value(address.ToString()) {}
    FormatArgument(MacAddress address) : value(address.ToString()) {}

    std::variant<int32_t, uint32_t, int64_t, uint64_t, double, std::string> value;

private:
    template <std::integral T>
    static auto Widen(T number) {
        if constexpr (sizeof(T) < sizeof(int64_t)) {
            return +number;
        } else {
            return static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(number);
        }
    }
};
using FormatArguments = std::initializer_list<FormatArgument>;

/// A format that does not fit its arguments comes back as it stands.
std::string FormatList(std::string_view format, FormatArguments arguments);

template <class... Arguments>
std::string Format(std::string_view format, const Arguments&... arguments) {
    return FormatList(format, {FormatArgument(arguments)...});
}

}  // namespace ql
