#include "driver/RequestUrl.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr std::string_view kSpaces = " \t\n\v\f\r";
constexpr std::array<std::string_view, 4> kProxySchemes{"http://", "ftp://", "gopher://", "://"};  // by ProxyScheme

std::string_view UpToAny(std::string_view text, std::string_view characters) {
    return text.substr(0, text.find_first_of(characters));
}

char LowerWithSlash(char c) {
    return c == '\\' ? '/' : ToLower(c);
}

std::string LowerWithSlashes(std::string_view text) {
    std::string normal = ToLower(text);
    std::ranges::replace(normal, '\\', '/');
    return normal;
}

/// Whether LowerWithSlashes(text) begins with the prefix; most texts do not, and need no copy to tell.
bool StartsLowerWithSlashes(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix, {}, LowerWithSlash, std::identity{});
}

struct Authority {
    std::string_view host;
    std::optional<uint16_t> port;
};

// Splits "user:password@host:port", of which only the host must be there.
Authority SplitAuthority(std::string_view text) {
    if (const size_t at = text.rfind('@'); at != text.npos) text.remove_prefix(at + 1);
    const size_t colon = text.find(':', text.starts_with('[') ? text.find(']') : 0);
    Authority authority{.host = text.substr(0, colon), .port = std::nullopt};
    if (colon == text.npos) return authority;
    const std::string_view digits = text.substr(colon + 1);
    uint16_t port = 0;
    if (std::from_chars(digits.begin(), digits.end(), port).ec == std::errc{}) authority.port = port;
    return authority;
}

void SetAuthority(RequestUrl& url, std::string_view text) {
    const Authority authority = SplitAuthority(text);
    url.host = authority.host.substr(0, kMaxUrlHost);
    url.port = authority.port.value_or(url.port);
}

// A final dot names the same host.
std::string_view WithoutRootDot(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    return host;
}

}  // namespace

HttpMethod GetRequestMethod(std::string_view request) {
    request = TrimLeft(request, kSpaces);
    if (StartsWithNoCase(request, "GET")) return HttpMethod::Get;
    if (StartsWithNoCase(request, "PUT")) return HttpMethod::Put;
    if (StartsWithNoCase(request, "POST")) return HttpMethod::Post;
    return HttpMethod::Other;
}

std::string_view GetRequestTarget(std::string_view request) {
    request = TrimLeft(request, kSpaces);
    request.remove_prefix(UpToAny(request, kSpaces).size());
    return UpToAny(TrimLeft(request, " \t"), kSpaces);
}

std::optional<std::string_view> FindRequestField(std::string_view request, std::string_view name) {
    std::optional<std::string_view> value;
    FindRequestFields(request, {&name, 1}, {&value, 1});
    return value;
}

void FindRequestFields(std::string_view request, std::span<const std::string_view> names,
                       std::span<std::optional<std::string_view>> values) {
    std::ranges::fill(values, std::nullopt);
    size_t missing = names.size();
    request = TrimLeft(request, kSpaces);
    for (size_t end = request.find('\n'); end != request.npos && missing > 0; end = request.find('\n')) {
        request.remove_prefix(end + 1);
        const std::string_view line = request.substr(0, request.find('\n'));
        if (line.empty() || line == "\r") break;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string_view name = names[i];
            // The colon first: it rules out almost every other line at once.
            if (values[i] || line.size() <= name.size() || line[name.size()] != ':' || !StartsWithNoCase(line, name)) {
                continue;
            }
            values[i] = Trim(line.substr(name.size() + 1));
            --missing;
        }
    }
}

bool TargetNamesUrl(std::string_view target) {
    return !UpToAny(target, "?").empty();
}

std::optional<RequestUrl> ParseRequestUrl(std::string_view request) {
    const std::string_view written = GetRequestTarget(request);
    if (!TargetNamesUrl(written)) return std::nullopt;
    const std::string target = LowerWithSlashes(UpToAny(written, "?"));

    RequestUrl url;
    url.method = GetRequestMethod(request);
    std::string_view path = target;
    for (const std::string_view scheme : {"http://", "ftp://", "nntp://", "gopher://"}) {
        if (!path.starts_with(scheme)) continue;
        const std::string_view authority = UpToAny(path.substr(scheme.size()), "/");
        url.scheme = scheme;
        url.absolute = true;
        SetAuthority(url, authority);
        path.remove_prefix(scheme.size() + authority.size());
        break;
    }
    if (!url.absolute) SetAuthority(url, UpToAny(FindRequestField(request, "Host").value_or(""), kSpaces));
    url.path = NormalisePath(path);
    return url;
}

std::string NormalisePath(std::string_view path) {
    path = UpToAny(path, "?").substr(0, kMaxUrlLength);
    return path.empty() ? "/" : LowerWithSlashes(path);
}

std::string HostOfUrl(std::string_view url) {
    const std::string normal = LowerWithSlashes(url);
    std::string_view rest = normal;
    const size_t slash = rest.find('/');
    if (slash != rest.npos && rest.substr(slash).starts_with("//")) rest.remove_prefix(slash + 2);
    return std::string(WithoutRootDot(SplitAuthority(UpToAny(rest, "/?")).host));
}

std::optional<ProxyScheme> ProxySchemeOf(std::string_view target) {
    // Each begins with another character, so a target begins with one of them at most.
    for (size_t index = 0; index < kProxySchemes.size(); ++index) {
        if (StartsLowerWithSlashes(target, kProxySchemes[index])) return static_cast<ProxyScheme>(index);
    }
    return std::nullopt;
}

bool MatchesProxyTarget(std::string_view target, ProxyScheme scheme, std::string_view hostEnding) {
    const auto index = static_cast<size_t>(scheme);
    if (index >= kProxySchemes.size() || !StartsLowerWithSlashes(target, kProxySchemes[index])) return false;
    const std::string normal = LowerWithSlashes(target);

    // A rule may spell out a port.
    const std::string_view prefix = kProxySchemes[index];
    const std::string_view authority = UpToAny(std::string_view(normal).substr(prefix.size()), "/?");
    const std::string ending = ToLower(hostEnding);
    return authority.ends_with(ending) || WithoutRootDot(SplitAuthority(authority).host).ends_with(ending);
}

}  // namespace ql
