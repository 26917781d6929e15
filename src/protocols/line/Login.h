// Learns the user's name from a login, plain or by SASL. It keeps nothing else of the credentials.
#pragma once

#include <string>
#include <string_view>

namespace ql {

class Login {
public:
    static constexpr size_t kMaxName = 255;

    /// Starts an attempt. A name that is too long counts as none.
    void Claim(std::string_view name);
    /// Starts one with the arguments of a SASL command, and returns their secret part: the initial response.
    std::string_view BeginSasl(std::string_view arguments);

    /// The server has asked for the next response.
    void Challenge() { m_challenged = true; }
    /// Whether the client's line is a SASL response, and so a secret.
    bool TakeResponse(std::string_view line);

    /// The server's last word on the attempt.
    void End(bool accepted);

    /// Empty until an attempt is accepted.
    const std::string& User() const { return m_user; }

private:
    void ReadFirstResponse(std::string_view base64);

    std::string m_user;
    std::string m_claimed;
    std::string m_mechanism;  ///< until its first response has been read
    bool m_inSasl = false;
    bool m_challenged = false;
};

}  // namespace ql
