#include "mail/FieldSyntax.h"

#include <charconv>
#include <map>

#include "core/Ascii.h"
#include "mail/TransferEncoding.h"

namespace ql {
namespace {

constexpr size_t kMostParameters = 4096;

/// Mailers leave out the quotes that a value's '=' or a file name's blanks call for, so little ends a value.
std::string ReadValue(FieldReader& in, std::string_view attribute) {
    in.SkipSpace();
    const bool isFileName = attribute == "NAME" || attribute == "FILENAME";
    const bool isQuoted = in.NextIs('"');
    std::string value = in.Word(isFileName && !isQuoted ? ";" : "; \t(");
    return isQuoted ? value : std::string(TrimRight(value));
}

/// The pieces of the parameters named ATTRIBUTE*, ATTRIBUTE*N or ATTRIBUTE*N*.
class ExtendedParameters {
public:
    void Add(std::string_view attribute, std::string_view value) {
        const size_t star = attribute.find('*');
        unsigned number = 0;
        std::from_chars(attribute.begin() + star + 1, attribute.end(), number);
        const bool isEscaped = attribute.ends_with('*');
        if (isEscaped && number == 0) value = WithoutCharset(value);
        m_pieces[std::string(attribute.substr(0, star))].emplace(
            number, isEscaped ? DecodeHexEscapes(value, '%') : std::string(value));
    }

    void MergeInto(std::vector<MailParameter>& parameters) const {
        std::erase_if(parameters, [this](const MailParameter& plain) { return m_pieces.contains(plain.attribute); });
        for (const auto& [attribute, pieces] : m_pieces) {
            parameters.push_back({attribute, ""});
            for (const auto& [number, piece] : pieces) parameters.back().value += piece;
        }
    }

private:
    static std::string_view WithoutCharset(std::string_view value) {
        const size_t first = value.find('\'');
        const size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
        return second == std::string_view::npos ? value : value.substr(second + 1);
    }

    std::map<std::string, std::map<unsigned, std::string>> m_pieces;
};

}  // namespace

bool FieldReader::Take(char c) {
    if (!NextIs(c)) return false;
    m_rest.remove_prefix(1);
    return true;
}

std::string FieldReader::SkipSpace() {
    std::string first;
    for (m_rest = TrimLeft(m_rest); Take('('); m_rest = TrimLeft(m_rest)) {
        std::string comment = Enclosed('(', ')');
        if (first.empty()) first = std::move(comment);
    }
    return first;
}

std::string FieldReader::Word(std::string_view delimiters) {
    std::string word;
    while (!AtEnd() && delimiters.find(m_rest.front()) == std::string_view::npos) {
        if (Take('"')) {
            word += Enclosed('"', '"');
        } else {
            word += m_rest.front();
            m_rest.remove_prefix(1);
        }
    }
    return word;
}

/// The text up to the `close` that matches an `open` just taken, or up to the end.
std::string FieldReader::Enclosed(char open, char close) {
    std::string text;
    bool quoted = false;
    for (size_t depth = 1; !AtEnd();) {
        const bool escaped = m_rest.size() > 1 && Take('\\');
        const char c = m_rest.front();
        m_rest.remove_prefix(1);
        if (!escaped && !quoted && c == close && --depth == 0) break;
        if (!escaped && !quoted && c == open) ++depth;
        if (!escaped && c == '"') quoted = !quoted;
        text += c;
    }
    return text;
}

std::vector<MailParameter> ReadParameters(FieldReader& in) {
    std::vector<MailParameter> parameters;
    ExtendedParameters extended;
    for (size_t count = 0; count < kMostParameters;) {
        in.SkipSpace();
        in.Word(";");  // Junk before a semicolon must not hide the parameters after it.
        if (!in.Take(';')) break;
        in.SkipSpace();
        std::string attribute = ToUpper(in.Word(kMimeDelimiters));
        if (attribute.empty()) continue;
        ++count;
        in.SkipSpace();
        std::string value = in.Take('=') ? ReadValue(in, attribute) : std::string();
        if (value.empty()) value = "UNKNOWN";
        if (attribute.find('*') != std::string::npos) {
            extended.Add(attribute, value);
        } else {
            parameters.push_back({std::move(attribute), std::move(value)});
        }
    }
    extended.MergeInto(parameters);
    return parameters;
}

std::optional<std::string_view> FindParameter(const std::vector<MailParameter>& parameters,
                                              std::string_view attribute) {
    for (const MailParameter& parameter : parameters) {
        if (parameter.attribute == attribute && !parameter.value.empty()) return parameter.value;
    }
    return std::nullopt;
}

}  // namespace ql
