#include <gmock/gmock.h>

#include "app/recovery/Recovery.h"
#include "app/support/TestApp.h"
#include "app/workspace/WorkspaceFiles.h"
#include "platform/Database.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Application : public testing::Test, protected TestApp {
protected:
    Application() { Start(); }
    // The application's threads call this front end until they end: before it is destroyed.
    void TearDown() override { app.reset(); }

    size_t Leaves() { return app->Data().trees.Visible(TreeKind::Sessions)->LeafCount(); }
    std::vector<LogId> Logs() { return app->Data().logs.ListLogs(); }
    int32_t DataSaved() { return CRegProfile(home.SettingsFile()).GetInt("Status", "Data saved", 99); }

    /// Each leaf in words, by log.
    static std::vector<std::string> Describe(WorkspaceData& data) {
        std::vector<std::string> lines;
        for (const LogId log : data.logs.ListLogs()) {
            const CTreeMDB& tree = data.trees.Sessions();
            const EventRecord leaf = tree.GetLeafRecord(tree.FindLeafOfLog(log).value()).value();
            lines.push_back(Format("%d %s %s %s %s %d", leaf.sessionType, data.clients.GetNameById(leaf.client),
                                   data.servers.GetNameById(leaf.server), data.miscTexts.GetText(leaf.title),
                                   data.miscTexts.GetText(leaf.url), leaf.eventId));
        }
        return lines;
    }
};

TEST_F(Application, ASecondRunKeepsTheFirstOnesSessions) {
    Replay(WebPage("/a") + WebPage("/b"));
    EXPECT_EQ(DataSaved(), -1);
    app.reset();
    EXPECT_EQ(DataSaved(), 1);
    EXPECT_FALSE(exists(workspace.MarkFile()));

    Start();
    Replay(WebPage("/c"));
    EXPECT_EQ(Leaves(), 3U);
    EXPECT_THAT(Logs(), ElementsAre(0, 1, 2));
}

TEST_F(Application, AFileReadToItsEndIsLeftOutUntilItChangesOrTheWorkspaceIsCleared) {
    const Path capture = folder / "traffic.pcap";
    Replay(WebPage("/a"));
    Start();
    Tracing& tracing = app->GetTracing();
    const auto readsAgain = [&] {
        tracing.StartTracing();
        return Eventually([&] { return tracing.State() == TracingState::Stopped; });
    };
    EXPECT_THAT(tracing.ReadToTheEnd(), ElementsAre("file:" + capture.string()));
    EXPECT_TRUE(readsAgain());
    EXPECT_EQ(Leaves(), 1U);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"touched", [&] { last_write_time(capture, last_write_time(capture) + 1s); }},
        {"cleared", [&] { app->ClearWorkspace(ClearScope::KeepStations); }},
        {"record damaged", [&] { WriteText(workspace.LogFolder() / "ReadFiles.dat", "QZReadFiles"); }},
    };
    size_t leaves = Leaves();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(tracing.ReadToTheEnd().empty());
        change();
        EXPECT_TRUE(tracing.ReadToTheEnd().empty());
        leaves = std::string_view(name) == "cleared" ? 1 : leaves + 1;
        EXPECT_TRUE(readsAgain());
        EXPECT_EQ(Leaves(), leaves);
    }
    EXPECT_TRUE(exists(workspace.LogFolder() / "ReadFiles.dat.bad"));
}

TEST_F(Application, SessionsOfOneSecondAndRequestsOfOneTitleEachKeepTheirLeaf) {
    const test::Host client = test::At("10.0.0.1", 5000);
    const test::Host server = test::At("10.0.0.23", 23);
    test::TcpScript first(client, server);
    test::TcpScript second(test::At("10.0.0.1", 5001), server);
    first.Handshake().Client("first\r\n");
    second.Handshake().Client("second\r\n");
    const size_t opened = first.frames.size();
    second.Close();
    first.Close();
    test::Frames frames(first.frames.begin(), first.frames.begin() + static_cast<ptrdiff_t>(opened));
    frames = frames + second.frames +
             test::Frames(first.frames.begin() + static_cast<ptrdiff_t>(opened), first.frames.end());
    Replay(frames + WebPage("/same") + WebPage("/same"));

    const CTreeMDB& tree = app->Data().trees.Sessions();
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
        std::vector<LogId> logs;
        for (const NodeId leaf : tree.ListLeaves(kRootNode, ordering)) {
            const NodeValues values = tree.GetNode(leaf, ordering)->values;
            EXPECT_TRUE(values.IsEnded()) << "ordering " << ordering << ", log " << values.detail;
            logs.push_back(values.detail);
        }
        std::ranges::sort(logs);
        EXPECT_EQ(logs, Logs()) << "ordering " << ordering;
    }
    EXPECT_EQ(Logs().size(), 4U);
}

TEST_F(Application, TheIdOfALostLogIsNotGivenOutAgain) {
    Replay(WebPage("/a") + WebPage("/b"));
    const Path newest = app->Data().logs.GetPath(1);
    app.reset();
    ASSERT_TRUE(remove(newest));
    Start();
    Replay(WebPage("/c"));
    EXPECT_THAT(Logs(), ElementsAre(0, 2));
}

TEST_F(Application, AReplayNamesItsStationsFromItsOwnDnsTraffic) {
    using namespace std::string_literals;
    const test::Host asker = test::At("10.0.0.1", 5000);
    const test::Host nameServer = test::At("10.0.0.53", 53);
    const std::string question = "\4shop\4test\0\0\1\0\1"s;
    const std::string answer = "\xC0\x0C\0\1\0\1\0\0\0\x3C\0\4\x0A\0\0\x50"s;
    // A web request would name the server too, and whichever parser came first would win.
    const test::Frames visit = test::TcpScript(asker, test::At("10.0.0.80", 21)).Handshake().Close().frames;
    Replay(visit + test::Frames{UdpFrame(asker, nameServer, "id\1\0\0\1\0\0\0\0\0\0"s + question),
                                UdpFrame(nameServer, asker, "id\x81\0\0\1\0\1\0\0\0\0"s + question + answer)});
    EXPECT_EQ(app->Data().servers.GetDNSName(test::At("10.0.0.80").address).value().name, "shop.test");
}

TEST_F(Application, ANewStationIsAlertedOnceWhereTheOptionsAskForIt) {
    const struct {
        bool clients;
        bool servers;
        std::vector<std::string> alerted;
    } cases[] = {{true, false, {"02:00:0A:00:01:01"}},
                 {true, true, {"02:00:0A:00:02:01", "02:00:0A:01:02:50"}},
                 {false, true, {"02:00:0A:01:03:50"}},
                 {false, false, {}}};
    for (size_t round = 1; const auto& c : cases) {
        app.reset();
        CRegProfile settings(home.SettingsFile());
        settings.WriteInt("NetworkActivity", "DetectNewClient", c.clients);
        settings.WriteInt("NetworkActivity", "DetectNewServer", c.servers);
        Start();
        const RevisionNumber before = app->Data().alerts.Revision();

        // Two protocols are two lines of new activity, but one new station.
        const test::Host client = test::At(Format("10.0.%u.1", round), 40000);
        const test::Host server = test::At(Format("10.1.%u.80", round++));
        Replay(test::TcpScript(client, {server.mac, server.address, 80})
                   .Handshake()
                   .Client("GET / HTTP/1.0\r\n\r\n")
                   .frames +
               test::TcpScript({client.mac, client.address, 40001}, {server.mac, server.address, 23})
                   .Handshake()
                   .Server("login: ")
                   .frames);

        std::vector<std::string> alerted;
        for (const AlertItem& alert : app->Data().alerts.ChangesSince(before).rows) {
            if (alert.actionName == "New station detected") alerted.push_back(alert.message);
        }
        std::vector<std::string> expected;
        for (const std::string& mac : c.alerted) expected.push_back("A new station was detected: " + mac);
        EXPECT_THAT(alerted, testing::UnorderedElementsAreArray(expected)) << c.clients << c.servers;
    }
}

TEST_F(Application, OnlyARunWithoutFindingsCountsAsCleared) {
    app.reset();
    EXPECT_EQ(DataSaved(), 0);
    Start().Data().violations.OnNewViolation({.kind = ViolationKind::Land, .lastTime = uint32_t(Clock::Now())});
    Start();
    EXPECT_EQ(app->Data().violations.Count(), 1U);
    EXPECT_EQ(app->Data().alerts.Count(), 1U);
}

TEST_F(Application, NoLossOfTablesOrSettingsCostsALog) {
    Replay(WebPage("/a"));
    const Path tree = workspace.LogFolder() / "Sessions.dat";
    const std::function<void()> mishaps[] = {
        [&] { CRegProfile(home.SettingsFile()).WriteInt("Status", "Data saved", 0); },
        [&] { resize_file(tree, file_size(tree) / 2); },
        [&] { remove(tree); },
        [&] { remove(home.SettingsFile()); },
    };
    for (const auto& mishap : mishaps) {
        app.reset();
        mishap();
        Start();
        Start();
        EXPECT_THAT(Logs(), ElementsAre(0));
    }
    EXPECT_TRUE(exists(workspace.LogFolder() / "Sessions.dat.bad"));
}

TEST_F(Application, TheProgramWaitsForItsLastSaveOnlySoLongAndThenOwesARecovery) {
    Replay(WebPage("/a"));
    Installation installation(home, "test");
    {
        Saver saver(app->Data(), installation, notices, 200ms);
        std::unique_lock hanging = saver.Hold();
        EXPECT_FALSE(saver.FinalSave(DataStatus::Saved));
        EXPECT_EQ(DataSaved(), -1);
        hanging.unlock();
    }
    EXPECT_EQ(DataSaved(), -1) << "a save that ends late is not a clean end";
    EXPECT_THAT(ReadText(home.TraceFile()), HasSubstr("The last save did not end within 0.2 seconds"));
}

TEST_F(Application, ADamagedAlertFileSaysWhatItKept) {
    for (const char* message : {"first", "second"}) {
        app->Data().alerts.AddAlert({.source = AlertSource::System, .actionName = "Note", .message = message});
    }
    app.reset();
    const Path file = workspace.LogFolder() / "AlView.dat";
    const std::string saved = ReadText(file);
    const std::tuple<std::string, size_t, std::string> cases[] = {
        {saved + std::string("\5\0\0\0torn!", 9), 2,
         "AlView.dat is damaged. The 2 alerts read before the damage are kept."},
        {"not a list of alerts", 0, "AlView.dat is damaged, so its table starts empty."},
    };
    for (const auto& [content, kept, told] : cases) {
        app.reset();
        WriteText(file, content);
        EXPECT_EQ(Start().Data().alerts.Count(), kept);
        const auto isTold = [&told](const notice::MessageBox& box) { return box.text.ends_with(told); };
        EXPECT_TRUE(Eventually([&] { return std::ranges::any_of(notices.Of<notice::MessageBox>(), isTold); })) << told;
    }
}

TEST_F(Application, AListWhoseTabIsSwitchedOffGoesWithItsFile) {
    Options& options = app->GetOptions();
    options.showOtherServicesTab = options.showNewActivityTab = true;
    WorkspaceData& data = app->Data();
    data.otherServices.AddBytes(OtherServiceKey::OfPort(9000, 6), 2000);
    data.newActivity.Load(AsBytes(std::string_view("On Mon Jan  5 10:00:00  Client pc1 started HTTP\r\n\0", 51)));
    ASSERT_TRUE(app->GetSaver().Save());
    const Path others = data.workspace.LogFolder() / "OthrSrvc.dat";
    const Path activity = data.workspace.LogFolder() / "NewAct.dat";
    ASSERT_TRUE(exists(others) && exists(activity));

    options.showOtherServicesTab = false;
    data.DropHiddenLists();
    EXPECT_FALSE(exists(others));
    EXPECT_EQ(data.otherServices.GetTotal(), 0);
    EXPECT_TRUE(exists(activity)) << "its tab is still shown";
    EXPECT_FALSE(data.newActivity.ChangesSince(0).rows.empty());
}

TEST_F(Application, RecoveryFilesWhatTheLastSaveMissed) {
    Replay(WebPage("/saved") + WebPage("/gone"));
    ASSERT_TRUE(app->GetSaver().Save());
    Replay(WebPage("/missed", 2) + WebPage("/torn", 3));
    std::vector<std::string> expected = Describe(app->Data());
    expected.erase(expected.begin(), expected.begin() + 2);

    const TempFolder crashed;
    ASSERT_TRUE(SaveWorkspaceAs(app->Data(), crashed.Get(), {.tables = false}));
    const Workspace copy(crashed.Get());
    const auto recover = [&](auto check) {
        WorkspaceData data(copy, app->Settings(), app->GetOptions(), notices, {});
        check(data, RecoverWorkspace(data, 20min));
    };
    const Path logs = copy.LogFolder() / "0";
    remove(logs / "00000000.QZ3");
    create_directory(logs / "00000000.QZ3");
    remove(logs / "00000001.QZ3");
    WriteText(logs / "00000003.QZ3", ReadText(logs / "00000003.QZ3") + "torn");
    WriteText(logs / "00000004.QZ3", "no header");
    WriteText(logs / "00000004.QZ3.bad", "set aside before");
    WriteText(copy.LogFolder() / "Misc.dat.saving", "half");

    // The session of the log that became a directory stays listed, without a log.
    recover([&](WorkspaceData& data, RecoveryCounts counts) {
        EXPECT_THAT((std::array{counts.filedLogs, counts.droppedLeaves, counts.cutLogs}), ElementsAre(2, 1, 1));
        EXPECT_THAT(counts.setAsideLogs, ElementsAre(logs / "00000000.QZ3.bad", logs / "00000004.QZ3.bad2"));
        EXPECT_TRUE(counts.IsComplete());
        EXPECT_EQ(Describe(data), expected);
        EXPECT_EQ(data.trees.Sessions().LeafCount(), expected.size() + 1);
    });
    EXPECT_TRUE(is_directory(logs / "00000000.QZ3.bad"));
    EXPECT_EQ(ReadText(logs / "00000004.QZ3.bad"), "set aside before");
    EXPECT_EQ(ReadText(logs / "00000004.QZ3.bad2"), "no header");
    recover([&](WorkspaceData& data, RecoveryCounts counts) {
        EXPECT_EQ(counts.filedLogs + counts.droppedLeaves + counts.cutLogs + counts.setAsideLogs.size(), 0U);
        EXPECT_EQ(Describe(data), expected);
        EXPECT_EQ(data.trees.Sessions().LeafCount(), expected.size() + 1);
    });
}

TEST_F(Application, ClearEmptiesTheLogsAndReusesNoId) {
    Replay(WebPage("/a"));
    app->ClearWorkspace(ClearScope::KeepStations);
    EXPECT_EQ(Leaves() + Logs().size(), 0U);
    EXPECT_EQ(app->Data().clients.Count(), 1U);
    Replay(WebPage("/b"));
    EXPECT_THAT(Logs(), ElementsAre(1));

    app->ClearWorkspace(ClearScope::Everything);
    Start();
    EXPECT_EQ(Leaves() + app->Data().clients.Count(), 0U);
}

TEST_F(Application, ACopyCanBeViewedAndStaysUnchanged) {
    Replay(WebPage("/a"));
    create_symlink("/etc/passwd", workspace.LogFolder() / "0/link");
    EXPECT_FALSE(SaveWorkspaceAs(app->Data(), workspace.LogFolder() / "inside", {}));
    EXPECT_FALSE(SaveWorkspaceAs(app->Data(), workspace.Folder(), {}));
    EXPECT_FALSE(SaveWorkspaceAs(app->Data(), "/proc/nowhere", {}));
    const Workspace copy(folder / "copy");
    ASSERT_TRUE(SaveWorkspaceAs(app->Data(), copy.Folder(), {}));
    EXPECT_FALSE(exists(copy.LogFolder() / "0/link"));

    const auto savedAt = last_write_time(copy.LogFolder());
    Start({.viewedFolder = copy.Folder()}).ClearWorkspace(ClearScope::Everything);
    EXPECT_EQ(Leaves(), 1U);
    app.reset();
    EXPECT_EQ(last_write_time(copy.LogFolder()), savedAt);
    EXPECT_THAT([&] { Start({.viewedFolder = folder.Get()}); },
                testing::ThrowsMessage<Error>(HasSubstr("is not valid workspace directory")));
}

TEST_F(Application, AFailedStartOfTracingSaysWhyAndLeavesItStopped) {
    Replay({});
    WriteText(workspace.RulesFile(), std::string(4096, 'x'));
    EXPECT_THAT([&] { app->GetTracing().StartTracing(Rereading::ReadAgain); },
                testing::ThrowsMessage<Error>(HasSubstr("Rules.mdb")));
    EXPECT_EQ(app->GetTracing().State(), TracingState::Stopped);
}

TEST_F(Application, UsersSeeAndDoOnlyWhatTheyMay) {
    Replay(WebPage("/a"));
    UserRow bob{.name = "bob", .events = {3, 7}};
    bob.SetPassword("right");
    bob.WriteToDB(*app->GetEngine().rules.GetFile().Open());

    CurrentUser& user = app->User();
    EXPECT_FALSE(user.CheckUserRights(WindowKind::MainFrame, Command::Unrestricted) || user.IsEventPermitted(7, true));
    EXPECT_EQ(user.LogOn("bob", ""), LogonResult::WrongPassword);
    ASSERT_EQ(user.LogOn("bob", "right"), LogonResult::Accepted);
    EXPECT_TRUE(user.CheckUserRights(WindowKind::MainFrame, Command::Unrestricted) && user.IsEventPermitted(7, false));
    EXPECT_FALSE(user.CheckUserRights(WindowKind::MainFrame, Command::Pause) || user.IsEventPermitted(3, true));
    EXPECT_EQ(Leaves(), 0U);

    user.LogOff();
    ASSERT_EQ(user.LogOn("administrator", ""), LogonResult::Accepted);
    EXPECT_EQ(Leaves(), 1U);
    EXPECT_EQ(user.ChangePassword("guess", "x"), PasswordChange::WrongOldPassword);
    EXPECT_EQ(user.ChangePassword("", "open sesame"), PasswordChange::Changed);
    EXPECT_THAT(ReadText(home.SettingsFile()), testing::Not(HasSubstr("sesame")));
    EXPECT_FALSE(Start({.user = "ADMINISTRATOR"}).User().HasAccess());
    EXPECT_TRUE(Start({.user = "ADMINISTRATOR", .password = "open sesame"}).User().IsAdministrator());
}

TEST_F(Application, AHelperEndsATestRunAtOnceOrAtTheNextSecondsWork) {
    const auto ask = [&](uint32_t argument) {
        return SingleInstance::Send(home, {.code = ActivationCode::TestControl, .argument = argument});
    };
    EXPECT_FALSE(ask(1)) << "outside a test run";
    Start({.test = TestRun{.duration = 3600}});
    EXPECT_FALSE(ask(3));
    EXPECT_FALSE(app->GetTracing().IsTestOver());
    EXPECT_TRUE(ask(2));
    EXPECT_TRUE(app->GetTracing().IsTestOver());

    Start({.test = TestRun{.duration = 3600}});
    const size_t closes = notices.Of<notice::CloseRequested>().size();
    EXPECT_TRUE(ask(1));
    EXPECT_EQ(notices.Of<notice::CloseRequested>().size(), closes + 1);
}

}  // namespace
}  // namespace ql
