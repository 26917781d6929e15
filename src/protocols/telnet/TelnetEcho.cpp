#include "protocols/telnet/TelnetEcho.h"

#include "core/Ascii.h"

#include <utility>

namespace ql {
namespace {

constexpr size_t kMaxExpected = 4096;

}  // namespace

void TelnetEchoFilter::OnTyped(std::string_view keys) {
    m_expected.erase(0, std::exchange(m_echoed, 0));
    for (const char key : keys) {
        // A zero byte only pads the return key.
        if (key != '\0' && m_expected.size() + m_held.size() < kMaxExpected) m_expected += key;
    }
}

std::string TelnetEchoFilter::RemoveEcho(std::string_view output) {
    while (!output.empty() && m_echoed < m_expected.size()) {
        if (ToLower(output.front()) != ToLower(m_expected[m_echoed])) return Release().append(output);
        m_held += output.front();
        output.remove_prefix(1);
        ++m_echoed;
        if (m_echoed == m_expected.size() || IsControl(m_expected[m_echoed]) || IsControl(m_held.back()))
            m_held.clear();
    }
    return std::string(output);
}

std::string TelnetEchoFilter::Release() {
    m_expected.clear();
    m_echoed = 0;
    return std::exchange(m_held, {});
}

}  // namespace ql
