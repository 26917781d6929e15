// What the requests of the console client do: log a user on by name, lock, and log off by force. The steps that
// concern the window go through a ConsoleWindow; without a window they say in the trace log that they do nothing.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/startup/SingleInstance.h"

namespace ql {

class CurrentUser;

class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;

    /// Shows what the user who was just logged on may see, in place of the log-on.
    virtual void CompleteLogOn() = 0;
    /// Logs the current user off, and closes what shows that user's data.
    virtual void LogOffUser() = 0;
    virtual void Minimize() = 0;
    /// The desktop session of the user ends, while the program goes on under its account.
    virtual void EndUserSession() = 0;
};

class ConsoleRequests {
public:
    ConsoleRequests(CurrentUser& user, bool automaticStart);
    ~ConsoleRequests();

    /// The request's steps, on the thread of the window if there is one.
    void Serve(ActivationCode code, const std::string& name, ConsoleWindow& window);
    /// The window is shown again: a later forced log-off ends the user session anew.
    void UserSessionResumed() { m_userSessionEnded = false; }
    /// The steps of an unattended run.
    ConsoleWindow& NoWindow();

private:
    CurrentUser& m_user;
    const bool m_automaticStart;
    const std::unique_ptr<ConsoleWindow> m_noWindow;
    std::atomic<bool> m_userSessionEnded = false;
};

}  // namespace ql
