// The URL that an HTTP request asks for, in the one normal form that the URL lists and the HTTP sessions share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

enum class HttpMethod : uint8_t { Other = 0, Get = 1, Put = 2, Post = 3 };

/// The scheme that a proxy rule names by number.
enum class ProxyScheme : uint32_t { Http = 0, Ftp = 1, Gopher = 2, Empty = 3 };

inline constexpr size_t kMaxUrlHost = 63;
inline constexpr size_t kMaxUrlLength = 511;

struct RequestUrl {
    HttpMethod method = HttpMethod::Other;
    std::string scheme = "http://";
    std::string host;  // from the absolute URL (lower case), else the Host field, else empty; never a user or a port
    uint16_t port = 80;
    std::string path;       // see NormalisePath
    bool absolute = false;  // the form sent to a proxy

    std::string Text() const { return (scheme + host + path).substr(0, kMaxUrlLength); }
};

/// Leading white space is skipped and case is ignored.
HttpMethod GetRequestMethod(std::string_view request);

/// The second word of the request line as it was sent; empty when there is none.
std::string_view GetRequestTarget(std::string_view request);

/// Whether ParseRequestUrl finds a URL in a request with this target: one with more than a query.
bool TargetNamesUrl(std::string_view target);

/// Reads the request line and the Host field of a request of any method; nothing when the line has no target.
std::optional<RequestUrl> ParseRequestUrl(std::string_view request);

/// Lower case, slashes for backslashes, without the query; "/" for an empty path.
std::string NormalisePath(std::string_view path);

/// The lower-case host of a whole URL, or of a bare "host" or "host:port".
std::string HostOfUrl(std::string_view url);

/// The scheme of the absolute URL that a request target begins with, ignoring case; none for most targets.
std::optional<ProxyScheme> ProxySchemeOf(std::string_view target);

/// Whether a request target is an absolute URL of the scheme whose host ends with `hostEnding`, ignoring case.
bool MatchesProxyTarget(std::string_view target, ProxyScheme scheme, std::string_view hostEnding);

/// The value of a field of the request's head, without surrounding blanks.
std::optional<std::string_view> FindRequestField(std::string_view request, std::string_view name);

/// The values of several fields, each as FindRequestField gives it, in one pass over the head.
void FindRequestFields(std::string_view request, std::span<const std::string_view> names,
                       std::span<std::optional<std::string_view>> values);

}  // namespace ql
