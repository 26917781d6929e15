// Replaces each $(Name) in the text of an action by what the alert's packet says.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/AlertTexts.h"

namespace ql {

struct Placeholder {
    std::string_view name;
    std::string_view description;
    std::string (*value)(const AlertTexts& alert);
};

std::span<const Placeholder> AllPlaceholders();

// Values are never expanded again and never hold a control character. An unknown name stays as it is written.
class CPlaceholderExpander : public AlertTexts {
public:
    using AlertTexts::AlertTexts;

    std::string Expand(std::string_view text) const;
    // Between the packet's prefix and suffix.
    std::string ExpandWrapped(std::string_view text) const;

    // Splits at blanks outside double quotes and only then expands, so that no value adds an argument. Nor can a
    // value pass for an option: it gets a blank in front of its "-".
    std::vector<std::string> ExpandArguments(std::string_view commandLine) const;
    // The same, but nothing at all when a value would start an argument with "-".
    std::optional<std::vector<std::string>> ExpandArgumentsRefusingOptions(std::string_view commandLine) const;
    // Nothing when a value would choose the folder or the whole name.
    std::optional<std::string> ExpandProgramPath(std::string_view path) const;

    // For commands to a device; both throw Error when the result is anything else. A host is one dotted address,
    // or nothing where the text itself says "any". A port is 0 when it is empty.
    std::optional<Ipv4Address> ExpandHost(std::string_view text) const;
    uint16_t ExpandPort(std::string_view text) const;
};

}  // namespace ql
