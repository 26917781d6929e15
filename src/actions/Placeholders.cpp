#include "actions/Placeholders.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Format.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr std::string_view kOpening = "$(";

const Placeholder* FindPlaceholder(std::string_view name) {
    const std::span<const Placeholder> all = AllPlaceholders();
    const auto found =
        std::ranges::find_if(all, [&](const Placeholder& known) { return EqualsNoCase(known.name, name); });
    return found != all.end() ? &*found : nullptr;
}

// `onValue` sees each value and the result so far.
template <class Observer>
std::string Substitute(std::string_view text, const AlertTexts& alert, Observer onValue) {
    std::string result;
    for (;;) {
        const size_t opening = text.find(kOpening);
        const size_t closing = text.find(')', opening);
        if (closing == text.npos) return result += text;

        const size_t name = opening + kOpening.size();
        const Placeholder* placeholder = FindPlaceholder(text.substr(name, closing - name));
        result += text.substr(0, placeholder ? opening : name);
        text.remove_prefix(placeholder ? closing + 1 : name);
        if (!placeholder) continue;
        const std::string value = OneLine(placeholder->value(alert));
        onValue(value, result);
        result += value;
    }
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> pieces;
    bool inPiece = false;
    bool quoted = false;
    for (const char c : commandLine) {
        const bool separates = !quoted && kWhiteSpace.find(c) != kWhiteSpace.npos;
        if (!separates && !inPiece) pieces.emplace_back();
        inPiece = !separates;
        if (c == '"')
            quoted = !quoted;
        else if (inPiece)
            pieces.back() += c;
    }
    return pieces;
}

}  // namespace

std::string CPlaceholderExpander::Expand(std::string_view text) const {
    return Substitute(text, *this, [](std::string_view, std::string_view) {});
}

std::string CPlaceholderExpander::ExpandWrapped(std::string_view text) const {
    return Packet().prefix + Expand(text) + Packet().suffix;
}

std::vector<std::string> CPlaceholderExpander::ExpandArguments(std::string_view commandLine) const {
    std::vector<std::string> arguments;
    for (const std::string& piece : SplitCommandLine(commandLine)) {
        const std::string argument = Expand(piece);
        arguments.push_back(argument.starts_with('-') && !piece.starts_with('-') ? ' ' + argument : argument);
    }
    return arguments;
}

std::optional<std::vector<std::string>> CPlaceholderExpander::ExpandArgumentsRefusingOptions(
    std::string_view commandLine) const {
    std::vector<std::string> arguments;
    for (const std::string& piece : SplitCommandLine(commandLine)) {
        std::string argument = Expand(piece);
        if (argument.starts_with('-') && !piece.starts_with('-')) return std::nullopt;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::optional<std::string> CPlaceholderExpander::ExpandProgramPath(std::string_view path) const {
    bool safe = true;
    std::string result = Substitute(path, *this, [&](std::string_view value, std::string_view before) {
        if (before.empty() || value.find('/') != value.npos || value == "." || value == "..") safe = false;
    });
    return safe ? std::optional(std::move(result)) : std::nullopt;
}

std::optional<Ipv4Address> CPlaceholderExpander::ExpandHost(std::string_view text) const {
    if (EqualsNoCase(Trim(text), "any")) return std::nullopt;
    const std::optional<Ipv4Address> host = Ipv4Address::Parse(Expand(Trim(text)));
    if (!host || host->IsZero()) throw Error(Format("\"%s\" does not give the address of one host", text));
    return host;
}

uint16_t CPlaceholderExpander::ExpandPort(std::string_view text) const {
    const std::string expanded = Expand(Trim(text));
    const std::optional<uint16_t> port = expanded.empty() ? 0 : ParseNumber<uint16_t>(expanded);
    if (!port) throw Error(Format("\"%s\" does not give a port", text));
    return *port;
}

}  // namespace ql
