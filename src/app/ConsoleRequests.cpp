#include "app/ConsoleRequests.h"

#include "app/users/CurrentUser.h"
#include "core/Trace.h"

namespace ql {
namespace {

class Unattended final : public ConsoleWindow {
public:
    explicit Unattended(CurrentUser& user) : m_user(user) {}

    void CompleteLogOn() override { TraceWrite("Without a window the console's log-on shows nothing.\r\n"); }
    void LogOffUser() override { m_user.LogOff(); }
    void Minimize() override { TraceWrite("Without a window there is nothing to minimize.\r\n"); }
    void EndUserSession() override {
        TraceWrite("Without a window the end of the user session closes and minimizes nothing.\r\n");
    }

private:
    CurrentUser& m_user;
};

bool NobodyLoggedOn(LoginState state) {
    return state == LoginState::NobodyYet || state == LoginState::LoggedOff;
}

}  // namespace

ConsoleRequests::ConsoleRequests(CurrentUser& user, bool automaticStart)
    : m_user(user), m_automaticStart(automaticStart), m_noWindow(std::make_unique<Unattended>(user)) {}

ConsoleRequests::~ConsoleRequests() = default;

ConsoleWindow& ConsoleRequests::NoWindow() {
    return *m_noWindow;
}

void ConsoleRequests::Serve(ActivationCode code, const std::string& name, ConsoleWindow& window) {
    switch (code) {
        case ActivationCode::ConsoleLogOn:
            if (!NobodyLoggedOn(m_user.State())) return;
            if (!m_user.LogOnNamed(name)) {
                TraceWrite("The console named \"%s\" for the log-on, who is no user of this workspace.\r\n", name);
                return;
            }
            window.CompleteLogOn();
            return;
        case ActivationCode::ConsoleLock:
            // A lock that names nobody, or someone else, only minimizes.
            if (m_user.State() == LoginState::LoggedOn && !name.empty() && name == m_user.Name()) window.LogOffUser();
            window.Minimize();
            return;
        case ActivationCode::ConsoleLogOff:
            if (m_user.State() == LoginState::LoggedOn) window.LogOffUser();
            window.Minimize();
            if (!m_automaticStart || m_userSessionEnded.exchange(true)) return;
            TraceWrite("Started to process forced logoff\r\n");
            window.EndUserSession();
            TraceWrite("Ended to process forced logoff\r\n");
            return;
        default:
            return;
    }
}

}  // namespace ql
