#include <gmock/gmock.h>

#include "app/support/ConsoleClient.h"
#include "app/support/TestApp.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "platform/Database.h"

namespace ql {
namespace {

using testing::HasSubstr;
using testing::Not;

size_t Count(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

/// The program without a window, started as the automatic instance, with the console client that it started and
/// checked.
class ConsoleRequestsUnattended : public testing::Test, protected TestApp {
protected:
    ConsoleRequestsUnattended() {
        Start({.automatic = true});
        for (const std::string name : {"bob", "carl"}) {
            UserRow user{.name = name};
            user.SetPassword(name + "'s");
            user.WriteToDB(*app->GetEngine().rules.GetFile().Open());
        }
        EXPECT_TRUE(app->Console().StartConsoleClient(client.Call()));
        EXPECT_TRUE(Eventually([&] { return client.IsLinked(); })) << client.Log();
    }
    void TearDown() override { app.reset(); }

    std::string Trace() const { return ReadText(home.TraceFile()); }
    /// Waits for the trace line that the request's end leaves.
    bool Served(std::string_view line, size_t times) const {
        return Eventually([&] { return Count(Trace(), line) >= times; });
    }

    test::ConsoleClient client{folder.Get(), home};
};

constexpr std::string_view kNothingToMinimize = "there is nothing to minimize";

TEST_F(ConsoleRequestsUnattended, LogOnLockAndForcedLogOffActOnTheNamedUserAndSaySoWithoutAWindow) {
    CurrentUser& user = app->User();
    ASSERT_EQ(user.State(), LoginState::NobodyYet);

    // A name that is no user's, or none, logs nobody on; a user's does, and the console hears it.
    client.Ask(ActivationCode::ConsoleLogOn, "mallory");
    client.Ask(ActivationCode::ConsoleLogOn);
    client.Ask(ActivationCode::ConsoleLogOn, "bob");
    // The log-on's last word comes after its state.
    ASSERT_TRUE(Served("the console's log-on shows nothing", 1));
    ASSERT_EQ(user.State(), LoginState::LoggedOn);
    EXPECT_EQ(user.Name(), "bob");
    EXPECT_EQ(app->GetOptions().recentUser.Get(), "bob");
    EXPECT_EQ(Count(Trace(), "who is no user of this workspace"), 2u);
    EXPECT_TRUE(Eventually([&] { return client.Logged("1 4 0 4 626f6200\n"); })) << client.Log();

    // While bob is logged on another log-on changes nothing; a lock that names someone else, or nobody, only
    // minimizes; one that names him logs him off.
    client.Ask(ActivationCode::ConsoleLogOn, "carl");
    client.Ask(ActivationCode::ConsoleLock, "carl");
    client.Ask(ActivationCode::ConsoleLock, "Bob");
    client.Ask(ActivationCode::ConsoleLock);
    ASSERT_TRUE(Served(kNothingToMinimize, 3));
    EXPECT_EQ(user.Name(), "bob");
    client.Ask(ActivationCode::ConsoleLock, "bob");
    ASSERT_TRUE(Served(kNothingToMinimize, 4));
    EXPECT_EQ(user.State(), LoginState::LoggedOff);
    EXPECT_TRUE(Eventually([&] { return client.Logged("0 15 2 0 \n"); })) << client.Log();

    // A forced log-off ends the user session once.
    client.Ask(ActivationCode::ConsoleLogOn, "carl");
    client.Ask(ActivationCode::ConsoleLogOff);
    client.Ask(ActivationCode::ConsoleLogOff);
    ASSERT_TRUE(Served(kNothingToMinimize, 6));
    EXPECT_EQ(user.State(), LoginState::LoggedOff);
    const std::string trace = Trace();
    EXPECT_EQ(Count(trace, "Started to process forced logoff\r\n"), 1u);
    EXPECT_EQ(Count(trace, "Ended to process forced logoff\r\n"), 1u);
    EXPECT_THAT(trace, HasSubstr("the end of the user session closes and minimizes nothing"));
}

TEST_F(ConsoleRequestsUnattended, OnlyTheLinkOfOurClientIsHeard) {
    // Another process of the same account asks on the activation socket: nothing happens and nothing is answered.
    for (const ActivationCode code :
         {ActivationCode::ConsoleLogOn, ActivationCode::ConsoleLock, ActivationCode::ConsoleLogOff}) {
        EXPECT_FALSE(SingleInstance::Send(home, {.code = code, .data = ByteBuffer{'b', 'o', 'b', 0}}));
    }
    EXPECT_EQ(app->User().State(), LoginState::NobodyYet);
    EXPECT_EQ(Count(Trace(), "outside the console link was ignored"), 3u);
    EXPECT_THAT(Trace(), Not(HasSubstr("forced logoff")));
}

TEST_F(ConsoleRequestsUnattended, AChangedPasswordReachesTheClientAndNothingElse) {
    struct Case {
        std::string user, password, record;
    };
    // The administrator's empty password is stored as a marker; the console gets it empty.
    const Case cases[] = {
        {"", "Tr0ub4dor&3", "ADMINISTRATOR\nTr0ub4dor&3"},
        {"", "", "ADMINISTRATOR\n"},
        {"bob", "c0rrect h0rse", "bob\nc0rrect h0rse"},
    };
    CurrentUser& user = app->User();
    std::string oldPassword;
    for (const Case& test : cases) {
        if (!test.user.empty()) {
            user.LogOff();
            ASSERT_EQ(user.LogOn(test.user, "bob's"), LogonResult::Accepted);
            oldPassword = "bob's";
        }
        ASSERT_EQ(user.ChangePassword(oldPassword, test.password), PasswordChange::Changed) << test.record;
        oldPassword = test.password;
        const std::string record = test.record + '\0';
        EXPECT_TRUE(Eventually([&] {
            return client.Logged(Format("1 6 0 %u %s\n", record.size(), ToLower(ToHex(AsBytes(record)))));
        })) << client.Log();
    }
    ASSERT_TRUE(app->ExitInstance());
    for (const Path& file : {home.TraceFile(), home.SettingsFile()}) {
        const std::string text = ReadText(file);
        EXPECT_THAT(text, Not(HasSubstr("Tr0ub4dor"))) << file;
        EXPECT_THAT(text, Not(HasSubstr("c0rrect"))) << file;
    }
}

}  // namespace
}  // namespace ql
