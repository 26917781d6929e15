// The words, quoted strings, comments and parameters of structured header fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

/// Walks the unfolded value of a field.
class FieldReader {
public:
    explicit FieldReader(std::string_view value) : m_rest(value) {}

    bool AtEnd() const { return m_rest.empty(); }
    bool NextIs(char c) const { return m_rest.starts_with(c); }
    bool Take(char c);

    /// Passes over white space and comments, and gives the text of the first comment.
    std::string SkipSpace();
    /// Reads up to a delimiter. A quoted string is part of the word, without its quotes and backslashes.
    std::string Word(std::string_view delimiters);

private:
    std::string Enclosed(char open, char close);

    std::string_view m_rest;
};

/// What ends the words of a Content- field.
inline constexpr std::string_view kMimeDelimiters = " \t()<>@,;:\\[]/?=";

struct MailParameter {
    std::string attribute;  ///< In upper case.
    std::string value;

    bool operator==(const MailParameter&) const = default;
};

/// The "; attribute=value" pairs in the rest of a field. Values that RFC 2231 splits or escapes come whole, and take
/// the place of a plain one of the same name.
std::vector<MailParameter> ReadParameters(FieldReader& in);

/// The first value that is not empty.
std::optional<std::string_view> FindParameter(const std::vector<MailParameter>& parameters, std::string_view attribute);

}  // namespace ql
