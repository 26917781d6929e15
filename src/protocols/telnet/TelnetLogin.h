// Follows the prompts of a terminal session: it learns the login name, hides passwords, and notices failed logins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

class TelnetLogin {
public:
    /// The host's output, without its echo.
    void OnOutput(std::string_view output);
    /// Overwrites with '*' what is typed at a password prompt.
    void OnTyped(std::string& keys);

    /// Empty until one was typed.
    const std::string& Name() const { return m_name; }
    /// The host has refused a password at some time.
    bool HasFailed() const { return m_failed; }

private:
    /// Each outranks those before it.
    enum class Prompt : uint8_t { Other, Name, Password };

    void AddToHostLine(char c);
    void ClearHostLine();
    bool HostLineEndsInFailure() const;
    Prompt CurrentPrompt() const;
    void OnKey(char& key);
    void EditLine(char key);
    void OnLineTyped();

    // The host's side. Offsets count all its output.
    uint64_t m_outputLength = 0;
    std::string m_hostLine;  ///< the end of its last line that is not blank
    bool m_hostLineEnded = false;
    std::optional<uint64_t> m_passwordWord;  ///< where that line says "password"
    std::optional<uint64_t> m_passwordPrompt;

    // The user's side.
    Prompt m_answering = Prompt::Other;
    std::string m_line;
    bool m_hasTyped = false;
    bool m_afterReturn = false;

    std::string m_name;
    bool m_atWork = false;  ///< the login is over, so a later name is for some other host or program
    bool m_failed = false;
};

}  // namespace ql
