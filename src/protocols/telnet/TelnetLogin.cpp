#include "protocols/telnet/TelnetLogin.h"

#include "core/Ascii.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ql {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPassword = "password";
constexpr std::array kNamePrompts{"login:"sv, "username:"sv, "user:"sv};
constexpr std::array kFailureWords{"Invalid"sv, "Incorrect"sv, "Bad"sv, "Sorry"sv, "Failed"sv};
/// From the start of the password prompt to the start of such a word.
constexpr uint64_t kFailureDistance = 200;
constexpr size_t kMaxName = 255;
constexpr size_t kHostLineEnd = 64;
constexpr std::string_view kPadding = " \t\r\n\0"sv;

constexpr char kDelete = '\x7F';
constexpr char kEraseLine = '\x15';

}  // namespace

void TelnetLogin::OnOutput(std::string_view output) {
    for (const char c : output) {
        AddToHostLine(c);
        if (ToLower(c) == kPassword.back() && EndsWithNoCase(m_hostLine, kPassword)) {
            m_passwordWord = m_outputLength - kPassword.size();
        }
        if (c == ':' && m_passwordWord) m_passwordPrompt = m_passwordWord;
        if (m_hasTyped && HostLineEndsInFailure()) {
            m_failed = true;
            m_atWork = false;
        }
    }
}

void TelnetLogin::AddToHostLine(char c) {
    ++m_outputLength;
    const bool isPadding = kPadding.find(c) != kPadding.npos;
    if (m_hostLineEnded && !isPadding) ClearHostLine();
    if (m_hostLineEnded) return;
    m_hostLineEnded = c == '\n';
    if (m_hostLine.size() == 2 * kHostLineEnd) m_hostLine.erase(0, kHostLineEnd);
    m_hostLine += c;
}

void TelnetLogin::ClearHostLine() {
    m_hostLine.clear();
    m_hostLineEnded = false;
    m_passwordWord.reset();
}

bool TelnetLogin::HostLineEndsInFailure() const {
    return m_passwordPrompt && std::ranges::any_of(kFailureWords, [this](std::string_view word) {
               return m_outputLength <= *m_passwordPrompt + kFailureDistance + word.size() &&
                      EndsWithNoCase(m_hostLine, word);
           });
}

TelnetLogin::Prompt TelnetLogin::CurrentPrompt() const {
    const std::string_view line = TrimRight(m_hostLine, kPadding);
    if (!line.ends_with(':')) return Prompt::Other;
    if (m_passwordWord) return Prompt::Password;
    const auto endsLine = [line](std::string_view prompt) { return EndsWithNoCase(line, prompt); };
    return std::ranges::any_of(kNamePrompts, endsLine) && !endsLine("last login:") ? Prompt::Name : Prompt::Other;
}

void TelnetLogin::OnTyped(std::string& keys) {
    for (char& key : keys) OnKey(key);
}

void TelnetLogin::OnKey(char& key) {
    m_hasTyped = true;
    // The second byte of a line end answers no prompt.
    if (std::exchange(m_afterReturn, key == '\r') && (key == '\n' || key == '\0')) return;
    if (key == '\r' || key == '\n') return OnLineTyped();

    // Nothing that the host prints ends a password, and a prompt may come while the user is typing ahead.
    if (const Prompt prompt = CurrentPrompt(); prompt > m_answering) {
        m_answering = prompt;
        m_line.clear();
    }
    if (m_answering == Prompt::Password) {
        key = '*';
    } else {
        EditLine(key);
    }
}

void TelnetLogin::EditLine(char key) {
    if (key == kEraseLine) m_line.clear();
    if ((key == '\b' || key == kDelete) && !m_line.empty()) m_line.pop_back();
    if (!IsControl(key) && m_line.size() < kMaxName) m_line += key;
}

void TelnetLogin::OnLineTyped() {
    if (!m_line.empty()) {
        if (m_answering == Prompt::Name && !m_atWork) m_name = m_line;
        if (m_answering == Prompt::Other && !m_name.empty()) m_atWork = true;
    }
    m_line.clear();
    m_answering = Prompt::Other;
    ClearHostLine();
}

}  // namespace ql
