// The frame's ways into the rules editor, and that what is changed there comes into force.
#include "editor/support/EditorFixture.h"
#include "shell/MainFrame.h"
#include "shell/NoticeInbox.h"
#include "views/tree/EventTreeCtrl.h"
#include "views/tree/KTAView.h"

namespace ql::test {
namespace {

// Drives the rules editor from the main window, first through the context menu of a session and
// then through each of six menu commands. The fixture writes a web capture, opens the window and
// waits until a session is listed and tracing has stopped, so that both tests begin with settled
// data. The dialogs expected are registered before the action that opens them.
class RulesCommands : public EditorFixture {
protected:
    RulesCommands() {
        WritePcap(rig.folder / "traffic.pcap", WebPage("/a"));
        window.Open();
        Present(window);
        EXPECT_TRUE(WaitFor([&] {
            return app.Data().trees.Sessions().LeafCount() > 0 && app.GetTracing().State() == TracingState::Stopped;
        }));
    }

    NoticeInbox inbox;
    CMainFrame window{app, inbox};
};

TEST_F(RulesCommands, EditRuleOpensTheRuleOfASessionAndTheChangeIsApplied) {
    CKTAView& view = *InputsOf<CKTAView>(window).at(0);
    ASSERT_TRUE(WaitFor([&] { return view.SelectFirstSession(); }));
    // Taken before the edit, so that the last check asks the engine about the rule just changed.
    // It relies on the first stored row being the rule that the dialog shows.
    const EventId logAllHttp = Stored().events.rows.front().id;
    dialogs.Expect([&](QDialog& rule) {
        EXPECT_TRUE(Snapshot(rule).contains("Log all HTTP"));
        ClickButton(rule, "Enabled");
        ClickButton(rule, "OK");
        ExpectForm([](QDialog&) {});
    });
    ASSERT_TRUE(ChooseFromContextMenu(view.Tree(), "Edit Rule"));
    // Awaited, since the engine need not have the change the moment the last dialog closes.
    EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered() && !app.GetEngine().rules.IsEventActive(logAllHttp); }));
}

TEST_F(RulesCommands, EachMenuCommandOpensItsOwnList) {
    for (const QString title :
         {"Monitor/Block/Alert Rules", "Intrusion Attempt Detection Rules", "Exclude Services",
          "URL Access Monitoring & Control Rules", "Definitions", "Malicious Applets & ActiveX Detection Rules"}) {
        ExpectForm([&](QDialog& list) { EXPECT_EQ(list.windowTitle(), title); }, "Cancel");
        QAction* command = FindAction(window, title);
        ASSERT_TRUE(command && WaitFor([&] { return command->isEnabled(); })) << title.toStdString();
        command->trigger();
    }
}

}  // namespace
}  // namespace ql::test
