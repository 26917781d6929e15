#include "protocols/http/HttpCredentials.h"

#include "core/Ascii.h"
#include "driver/RequestUrl.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

constexpr size_t kMaxRemembered = 256;
constexpr size_t kNone = std::string_view::npos;

bool IsSlash(char c) {
    return c == '/' || c == '\\';
}

/// The authority of the URL whose scheme ends at the colon; empty when that is no URL.
std::string_view AuthorityAfter(std::string_view text, size_t colon) {
    if (colon >= text.size() || text.size() - colon < 3 || !IsSlash(text[colon + 1]) || !IsSlash(text[colon + 2])) {
        return {};
    }
    const std::string_view rest = text.substr(colon + 3);
    return rest.substr(0, rest.find_first_of("/\\? \t\r\n"));
}

/// `part` is a view of `text`. Its line ends stay.
void Overwrite(std::string& text, std::string_view part) {
    const auto first = text.begin() + (part.data() - text.data());
    std::replace_if(
        first, first + std::ssize(part), [](char c) { return c != '\r' && c != '\n'; }, '*');
}

void MaskUrlPasswords(std::string& text) {
    for (size_t colon = text.find(':'); colon != kNone; colon = text.find(':', colon + 1)) {
        const std::string_view authority = AuthorityAfter(text, colon);
        if (authority.empty()) continue;
        const size_t at = authority.rfind('@');
        const std::string_view afterUser = SplitOnce(authority.substr(0, at), ':').second;
        // Where the text breaks off before any '@', whatever is no port may be a password.
        const bool cutOff = authority.end() == std::string_view(text).end() && !std::ranges::all_of(afterUser, IsDigit);
        if (!afterUser.empty() && (at != kNone || cutOff)) Overwrite(text, afterUser);
    }
}

/// The first line and those that continue it.
std::string_view FirstField(std::string_view text) {
    size_t end = text.find('\n');
    while (end != kNone && end + 1 < text.size() && IsBlank(text[end + 1])) end = text.find('\n', end + 1);
    return end == kNone ? text : text.substr(0, end + 1);
}

/// What follows the scheme word of an authorization field, or the whole value where that is a single word.
std::string_view SecretOf(std::string_view field) {
    constexpr std::string_view kShorterName = "Authorization";
    const auto [paddedName, paddedValue] = SplitOnce(field, ':');
    // Most fields have shorter names, and trimming would only shorten them.
    if (paddedName.size() < kShorterName.size()) return {};
    const std::string_view name = Trim(paddedName);
    if (!EqualsNoCase(name, kShorterName) && !EqualsNoCase(name, "Proxy-Authorization")) return {};
    const std::string_view value = Trim(paddedValue);
    const size_t schemeEnd = value.find_first_of(kWhiteSpace);
    return schemeEnd == kNone ? value : TrimLeft(value.substr(schemeEnd));
}

}  // namespace

void HttpCredentialMask::Apply(std::string& lines, bool completeHead) {
    const size_t remembered = m_unfinishedField.size();
    lines.insert(0, std::exchange(m_unfinishedField, {}));
    for (std::string_view rest = lines; !rest.empty();) {
        const std::string_view field = FirstField(rest);
        rest.remove_prefix(field.size());
        if (rest.empty() && !completeHead) {
            m_unfinishedField = field.substr(0, kMaxRemembered);
            if (field.ends_with('\n')) m_unfinishedField.back() = '\n';
        }
        if (const std::string_view secret = SecretOf(field); !secret.empty()) Overwrite(lines, secret);
    }
    MaskUrlPasswords(lines);
    lines.erase(0, remembered);
}

std::string WithoutUserPart(std::string_view request) {
    const std::string_view target = GetRequestTarget(request);
    const size_t schemeEnd = target.find_first_of(":/\\?");
    const bool hasScheme = schemeEnd != kNone && target[schemeEnd] == ':';
    const std::string_view authority = hasScheme ? AuthorityAfter(target, schemeEnd) : std::string_view();

    std::string result(request);
    if (const size_t at = authority.rfind('@'); at != kNone) {
        result.erase(static_cast<size_t>(authority.data() - request.data()), at + 1);
    }
    return result;
}

}  // namespace ql
