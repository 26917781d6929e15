#include "shell/Monitor.h"

#include <QApplication>
#include <QSplashScreen>
#include <cstdlib>

#include "app/Unattended.h"
#include "controls/Appearance.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "platform/Account.h"
#include "shell/Greeting.h"
#include "shell/MainFrame.h"
#include "shell/NoticeInbox.h"

namespace ql {
namespace {

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

/// Null when the window of another start has come forward in our place.
std::unique_ptr<CKTAApp> OpenApplication(const Home& home, const CommandLine& line, NoticeInbox& inbox) {
    try {
        std::unique_ptr<CKTAApp> app;
        RunLongWork(nullptr, "Opening the workspace...", [&] { app = std::make_unique<CKTAApp>(home, line, inbox); });
        AdoptImpersonation();
        return app;
    } catch (const std::exception& error) {
        if (line.automatic || line.test) throw;
        if (dynamic_cast<const AlreadyRunning*>(&error) && SingleInstance::Send(home, {ActivationCode::Raise})) {
            return nullptr;
        }
        ShowError(nullptr, DisplayText(error.what()));
        throw;
    }
}

int RunWindow(const Home& home, const CommandLine& line) {
    // Qt would take some of our switches for its own.
    char name[] = "quenderlane";
    char* arguments[] = {name, nullptr};
    int count = 1;
    const QApplication qt(count, arguments);
    QApplication::setQuitOnLastWindowClosed(false);
    SetUpAppearance();
    std::unique_ptr<QSplashScreen> splash;
    if (!line.test) splash = ShowSplashScreen(CRegProfile(home.SettingsFile()));

    NoticeInbox inbox;
    const std::unique_ptr<CKTAApp> app = OpenApplication(home, line, inbox);
    if (!app) return EXIT_SUCCESS;

    CMainFrame frame(*app, inbox);
    // This also ends the loops of the dialogs that are open.
    QObject::connect(&frame, &CMainFrame::Closed, [] { QApplication::exit(); });
    frame.Open();
    // Also when nobody logs on: the log-on page is the frame, and it is shown. Waiting for the frame to be exposed
    // would run the log-on dialog inside that wait, where a signal's close could not end the main loop.
    if (splash) splash->close();
    QApplication::exec();
    return frame.ShutDown() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int RunMonitor(const Home& home, CommandLine line) {
    if (HasDisplay()) return RunWindow(home, line);
    if (line.automatic || line.test || line.viewedFolder) return RunUnattended(home, std::move(line));
    throw Error("There is no display for the window. To trace without one, start quenderlane -S.");
}

}  // namespace ql
