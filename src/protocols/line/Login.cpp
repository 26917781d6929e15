#include "protocols/line/Login.h"

#include <utility>

#include "mail/TransferEncoding.h"
#include "protocols/line/Words.h"

namespace ql {
namespace {

std::string_view NameInResponse(std::string_view mechanism, std::string_view response) {
    if (EqualsNoCase(mechanism, "LOGIN")) return response;
    if (EqualsNoCase(mechanism, "CRAM-MD5")) return SplitOnce(response, ' ').first;
    if (!EqualsNoCase(mechanism, "PLAIN")) return {};
    // Whom to act as, the name and the password. With a field missing, the second might be the password.
    const auto [name, password] = SplitOnce(SplitOnce(response, '\0').second, '\0');
    return password.empty() ? std::string_view() : name;
}

}  // namespace

void Login::Claim(std::string_view name) {
    m_claimed = name.size() <= kMaxName ? BlankControls(name) : std::string();
}

std::string_view Login::BeginSasl(std::string_view arguments) {
    const Words mechanism(arguments);
    m_claimed.clear();
    m_mechanism = mechanism.first;
    m_inSasl = true;
    if (!mechanism.rest.empty()) ReadFirstResponse(mechanism.rest);
    return mechanism.rest;
}

bool Login::TakeResponse(std::string_view line) {
    // Where the challenge was not seen, a response is known by being one word.
    const Words words(line);
    if (!std::exchange(m_challenged, false) && !(m_inSasl && words.rest.empty())) return false;
    if (!m_mechanism.empty()) ReadFirstResponse(words.first);
    return true;
}

void Login::ReadFirstResponse(std::string_view base64) {
    Claim(NameInResponse(std::exchange(m_mechanism, {}), DecodeBase64Stream(base64)));
}

void Login::End(bool accepted) {
    if (accepted && !m_claimed.empty()) m_user = m_claimed;
    m_claimed.clear();
    m_mechanism.clear();
    m_inSasl = m_challenged = false;
}

}  // namespace ql
