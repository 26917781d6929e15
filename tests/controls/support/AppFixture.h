// A real application on a temporary home that replays a small capture, for the tests of windows.
#pragma once

#include "app/support/TestApp.h"
#include "controls/Pane.h"
#include "controls/support/Gui.h"

namespace ql::test {

/// A Telnet session of 10.0.0.5 with 10.0.0.23, the page /index.html that 10.0.0.5 fetches from 10.0.0.80, and an FTP
/// log-on of 10.0.0.6 at 10.0.0.21.
Frames SmallCapture();

/// Notes what the panes ask of the frame.
struct RecordedFrame final : FrameServices {
    void EditRule(EventId event) override { editedRules.push_back(event); }
    void EditSpecialAction(QWidget*, int specId) override { editedActions.push_back(specId); }
    void ApplyRules() override { ++rulesApplied; }
    void SetStatusText(const QString& text) override { status = text; }

    std::vector<EventId> editedRules;
    std::vector<int> editedActions;
    int rulesApplied = 0;
    QString status;
};

/// An ordinary user, who may see these events.
void AddUser(CKTAApp& app, const std::string& name, const std::string& password, const std::vector<EventId>& events);

/// The administrator is logged on, and tracing is stopped.
class AppFixture : public testing::Test {
protected:
    /// Traces the frames to their end; all that they cause is then in the trees and lists.
    void Replay(const Frames& frames = SmallCapture()) { rig.Replay(frames); }
    void LogOnOrdinaryUser(const std::vector<EventId>& permitted = {});

    TestApp rig;
    CKTAApp& app = rig.Start({.user = std::string(kAdministrator)});
    RecordedFrame frame;
    DialogAnswers dialogs;
};

}  // namespace ql::test
