// Finds fields in raw message text without parsing it, for the parsers and the rule conditions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/CodePage.h"

namespace ql {

struct FieldOptions {
    /// The value is the rest of the field's line and the lines that continue it, unfolded; otherwise all the rest.
    bool fold = false;
    /// Nothing after the first empty line is searched.
    bool withinHeader = false;
    /// The name must begin a line.
    bool atLineStart = false;
    /// For FindHeaderField; the other searches always ignore the name's case.
    bool anyCase = false;
};

/// A field of a message's own header.
inline constexpr FieldOptions kHeaderField{.fold = true, .withinHeader = true, .atLineStart = true, .anyCase = true};

/// Whether a value holds one of a rule's keywords.
using KeywordTest = std::function<bool(std::string_view value)>;

/// What follows the first occurrence of `name`.
std::optional<std::string> FindHeaderField(std::string_view text, std::string_view name, FieldOptions options);

/// Whether the value after some occurrence of `name`, as a whole word, passes the test.
bool FindFieldKeyword(std::string_view text, std::string_view name, const KeywordTest& test, FieldOptions options);

/// The same for a value that holds one of `texts`, which are separated by line feeds and compared with their case.
bool FindFieldText(std::string_view text, std::string_view name, std::string_view texts, FieldOptions options);

/// FindFieldKeyword in the decoded header of a message, which is the result when it matches.
std::optional<std::string> MatchDecodedField(std::string_view message, std::string_view name, const KeywordTest& test,
                                             FieldOptions options, CodePage page = SystemCodePage());

/// A loose hint: whether the text shows any sign of an encoded or attached part, or of HTML.
bool HasAttachment(std::string_view message);

}  // namespace ql
