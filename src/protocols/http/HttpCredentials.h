// Keeps the credentials of requests out of the logs: the values of the authorization fields, and passwords in URLs.
#pragma once

#include <string>
#include <string_view>

namespace ql {

class HttpCredentialMask {
public:
    /// Overwrites the secrets in the next lines of a client with '*'. Unless the lines are a complete head, the next
    /// call is taken to continue them, even in the middle of a secret.
    void Apply(std::string& lines, bool completeHead);

private:
    std::string m_unfinishedField;  ///< its beginning
};

/// The request without the "user:password@" of its target.
std::string WithoutUserPart(std::string_view request);

}  // namespace ql
