/*
 * Drives the agent dialogs as a user would, with clicks and keys, and checks the stored settings
 * and the messages. Dialogs run modally, so a test first queues an answer for each dialog and
 * message box in the order in which they will open, and then calls Open, which runs the main
 * dialog and confirms that the queue was used up. The logon marks and the order of sources are
 * tested on dialogs that the test constructs itself.
 */
#include "dialogs/AgentDialogs.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>

#include "controls/support/AppFixture.h"
#include "platform/File.h"

namespace ql::test {
namespace {

using testing::ElementsAre;

class WorkstationUsers : public AppFixture {
protected:
    /// The dialog that Open runs next: `edit` works on it and closes it. Queue the dialogs that it opens after it.
    void Expect(const std::function<void(QDialog&)>& edit) {
        // Copies `edit`, because the answer runs later, inside Open, when the argument of Expect
        // is gone.
        dialogs.Expect([=](QDialog& dialog) {
            Present(dialog);
            edit(dialog);
        });
    }
    /// Whether the dialog asks for a restart of the agent client; `clientRuns` says whether one runs.
    bool Open(bool viewing = false, bool clientRuns = false) {
        const AgentClientState client{.runs = [=] { return clientRuns; },
                                      .status = [](const AgentAddress&) { return AgentStatus::NotConnected; }};
        const bool changed = RunWorkstationUsersDlg(app.Settings(), viewing, client, nullptr);
        // An answer left over means that an expected dialog or message never appeared.
        EXPECT_TRUE(dialogs.AllAnswered());
        return changed;
    }

    /// The agent dialog that the next click opens gets this host and port and OK.
    void ExpectAgent(const QString& host, int port) {
        dialogs.Expect([=](QDialog& dialog) {
            auto& name = *dialog.findChild<QLineEdit*>();
            // The name can be typed for a new agent but is disabled for a listed one, so tests
            // that go through Properties pass an empty host.
            if (name.isEnabled()) QTest::keyClicks(&name, host);
            auto& spin = *dialog.findChild<QSpinBox*>();
            // The typed digits must replace the port that is shown; without the selection they
            // would be added to it.
            spin.selectAll();
            QTest::keyClicks(&spin, QString::number(port));
            ClickButton(dialog, "OK");
        });
    }

    static void UseAgents(QDialog& dialog) {
        // The click goes near the left edge, onto the round mark. The default is the middle of the
        // widget, which in a wide button can lie beside the label and have no effect. Button 1
        // chooses agents, button 0 sniffing.
        QTest::mouseClick(dialog.findChildren<QRadioButton*>().at(1), Qt::LeftButton, {}, {8, 8});
    }
    static void SelectRow(QDialog& dialog, int row) {
        auto& list = *dialog.findChild<QTreeWidget*>();
        ClickRow(list, list.model()->index(row, 0));
    }

    // A value that is missing reads as an empty buffer, which differs from the two zero bytes of
    // an empty list.
    ByteBuffer Stored() const { return app.Settings().GetBinary("PDC", "PDC").value_or(ByteBuffer{}); }
    std::string SettingsText() { return std::string(AsText(ReadFile(rig.home.SettingsFile()).value())); }

    /// dc1 at the default port and dc2 at 8000, in agent mode.
    static constexpr uint8_t kTwoAgents[] = {0x01, 0x64, 0x63, 0x31, 0x00, 0x63, 0x1E,
                                             0x64, 0x63, 0x32, 0x00, 0x40, 0x1F, 0x00};
};

TEST_F(WorkstationUsers, AnEmptyAgentListSaysHowToAddOneOnceAgentsAreChosen) {
    Expect([](QDialog& dialog) {
        auto& list = *dialog.findChild<QTreeWidget*>();
        ASSERT_EQ(list.topLevelItemCount(), 0);
        EXPECT_FALSE(InkedSurface(list)) << "no word while sniffing, where Add is grey";
        UseAgents(dialog);
        // The list has no rows before or after the switch, so anything drawn on it now is the
        // hint.
        EXPECT_TRUE(InkedSurface(list));
        ClickButton(dialog, "Cancel");
    });
    Open();
}

TEST_F(WorkstationUsers, OkStoresTheEditedListAndCancelLeavesTheFileAsItWas) {
    // Queued first because it opens first; the two agent dialogs below answer its two clicks on
    // Add, in that order.
    Expect([](QDialog& dialog) {
        UseAgents(dialog);
        ClickButton(dialog, "Add");
        ClickButton(dialog, "Add");
        Screenshot(dialog, "workstation-users");
        ClickButton(dialog, "OK");
    });
    ExpectAgent("dc1", 7779);
    ExpectAgent("dc2", 8000);
    EXPECT_TRUE(Open());
    EXPECT_THAT(Stored(), testing::ElementsAreArray(kTwoAgents));

    // Only the port of an agent changes: the client must read the list again.
    Expect([](QDialog& dialog) {
        // Row 1 is dc2, whose name stays as it is while its port goes from 8000 to 9000.
        SelectRow(dialog, 1);
        ClickButton(dialog, "Properties");
        ClickButton(dialog, "OK");
    });
    ExpectAgent("", 9000);
    EXPECT_TRUE(Open());
    EXPECT_EQ(LoadAgentList(app.Settings()).agents.at(1), (AgentAddress{"dc2", 9000}));

    // Removing, sniffing and more, then Cancel.
    const std::string before = SettingsText();
    Expect([](QDialog& dialog) {
        SelectRow(dialog, 0);
        ClickButton(dialog, "Remove");
        ClickButton(dialog, "Add");
        QTest::mouseClick(dialog.findChildren<QRadioButton*>().at(0), Qt::LeftButton, {}, {8, 8});
        ClickButton(dialog, "Cancel");
    });
    // The question comes from Remove and the dialog for dc3 from the Add after it, so they are
    // queued in that order.
    dialogs.ExpectBox("Delete station dc1 from the list?", QMessageBox::Yes);
    ExpectAgent("dc3", 1);
    EXPECT_FALSE(Open());
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(WorkstationUsers, SniffingWithNoAgentsIsTwoZeroBytesAndAnUnchangedOkAsksNoRestart) {
    Expect([](QDialog& dialog) { ClickButton(dialog, "OK"); });
    // OK writes the list even if nothing was edited, but an unchanged list is no reason for a
    // restart.
    EXPECT_FALSE(Open());
    EXPECT_THAT(Stored(), ElementsAre(0, 0));
}

TEST_F(WorkstationUsers, RefusesWhatWouldLoseOrDoubleAnAgent) {
    ASSERT_TRUE(SaveAgentList(app.Settings(), {true, {{"dc1", 7779}, {"dc2", 8000}}}));
    const std::string before = SettingsText();

    Expect([](QDialog& dialog) {
        ClickButton(dialog, "Add");
        ClickButton(dialog, "Add");
        SelectRow(dialog, 0);
        ClickButton(dialog, "Properties");
        // Row 0 both times: once dc1 is gone, dc2 moves up into its place. That is why the
        // questions below name dc1 and then dc2.
        for (int i = 0; i < 2; ++i) {
            SelectRow(dialog, 0);
            ClickButton(dialog, "Remove");
        }
        ClickButton(dialog, "OK");
        // The refusal of an empty list in agent mode must leave the dialog open, or the user's
        // edits would be lost.
        EXPECT_TRUE(dialog.isVisible());
        ClickButton(dialog, "Cancel");
    });
    // Another name for a listed agent; another row's connection while the client runs, then no name.
    ExpectAgent("DC1", 7000);
    // The new entry differs from the listed dc1 in case and port and is refused all the same, so
    // names are compared without regard to case.
    dialogs.ExpectBox("Domain controller DC1 already present.");
    dialogs.Expect([](QDialog& dialog) {
        auto& name = *dialog.findChild<QLineEdit*>();
        QTest::keyClicks(&name, "dc2");
        auto& spin = *dialog.findChild<QSpinBox*>();
        spin.selectAll();
        QTest::keyClicks(&spin, "8000");
        ClickButton(dialog, "OK");
        // The refusal leaves the agent dialog open with its fields, so this one answer goes on to
        // try the second refusal, too.
        name.clear();
        ClickButton(dialog, "OK");
        EXPECT_TRUE(dialog.isVisible());
        ClickButton(dialog, "Cancel");
    });
    // These two boxes open while the answer above is still running. They are queued behind it,
    // since each answer is taken when its window appears.
    dialogs.ExpectBox("Connection already established.");
    dialogs.ExpectBox("DC name shouldn't be empty.");
    // Its own connection is no refusal.
    ExpectAgent("", 7779);
    // Agent mode with no agent left.
    dialogs.ExpectBox("Delete station dc1 from the list?", QMessageBox::Yes);
    dialogs.ExpectBox("Delete station dc2 from the list?", QMessageBox::Yes);
    dialogs.ExpectBox("No domain controller defined.");
    // The client has to count as running here, or the check for an established connection would
    // not come into play.
    EXPECT_FALSE(Open(false, true));
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(WorkstationUsers, MarksTheLoggedOnAgentsAndAsksForThemOffTheWindowsThread) {
    ASSERT_TRUE(SaveAgentList(app.Settings(), {true, {{"dc1", 7779}, {"dc2", 8000}}}));
    // Written on the thread that asks for the status and read on this one, hence atomic. It is
    // declared before the dialog and so outlives it, which matters because the status function
    // refers to it.
    std::atomic<bool> askedOnWindowThread = false;
    const AgentClientState client{.runs = [] { return true; },
                                  .status =
                                      [&](const AgentAddress& agent) {
                                          if (QThread::currentThread() == qApp->thread()) askedOnWindowThread = true;
                                          return agent.host == "dc1" ? AgentStatus::LoggedOn : AgentStatus::Connecting;
                                      }};
    CWorkstationUsersDlg dialog(app.Settings(), false, client, nullptr);
    const auto image = [&](int row) {
        // The number of the row's picture: 0 for an agent that is logged on, 1 for one that is
        // still connecting.
        return dialog.findChild<QTreeWidget*>()->topLevelItem(row)->data(0, Qt::UserRole);
    };
    // The status arrives from another thread, so the picture cannot be expected as soon as the
    // dialog is built.
    EXPECT_TRUE(WaitFor([&] { return image(0) == 0; }));
    EXPECT_EQ(image(1), 1);
    EXPECT_FALSE(askedOnWindowThread);
}

TEST_F(WorkstationUsers, AViewingInstanceSavesNothing) {
    const std::string before = SettingsText();
    Expect([](QDialog& dialog) {
        UseAgents(dialog);
        ClickButton(dialog, "OK");
    });
    // The message about view-only mode answers OK. Choosing agents with an empty list would
    // otherwise be refused, so this check comes before that one.
    dialogs.ExpectBox("running in a view-only mode");
    EXPECT_FALSE(Open(true));
    EXPECT_EQ(SettingsText(), before);
}

TEST(AuthOrder, TheButtonsAndADragReorderTheSourcesAndCancelKeepsTheOrder) {
    DialogAnswers dialogs;
    const auto run = [&](const std::function<void(QListWidget&, QDialog&)>& edit) {
        // Each run starts from a new dialog with the order 0, 1, so no run depends on the one
        // before.
        CAuthOrderDlg dialog({0, 1}, nullptr);
        Present(dialog);
        edit(*dialog.findChild<QListWidget*>(), dialog);
        // 9, 9 can be no order of the sources 0 and 1, so it marks a dialog that was cancelled.
        return dialog.result() == QDialog::Accepted ? dialog.Order() : std::array<uint8_t, 2>{9, 9};
    };
    EXPECT_THAT(run([](QListWidget& list, QDialog& dialog) {
                    ClickRow(list, list.model()->index(0, 0));
                    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                        // The button is found by its tooltip, so a change to that text would leave
                        // the order as it was and fail the test.
                        if (button->toolTip() == "Move down") QTest::mouseClick(button, Qt::LeftButton);
                    }
                    dialog.accept();
                }),
                ElementsAre(1, 0));
    EXPECT_THAT(run([](QListWidget& list, QDialog& dialog) {
                    // A drop of the second row onto the first.
                    list.model()->moveRow({}, 1, {}, 0);
                    dialog.accept();
                }),
                ElementsAre(1, 0));
    EXPECT_THAT(run([](QListWidget& list, QDialog& dialog) {
                    ClickRow(list, list.model()->index(1, 0));
                    dialog.reject();
                }),
                ElementsAre(9, 9));
}

}  // namespace
}  // namespace ql::test
