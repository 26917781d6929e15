#include <gmock/gmock.h>
#include <unistd.h>

#include "app/Schedule.h"
#include "app/startup/CommandLine.h"
#include "app/startup/NTAccount.h"
#include "support/TestHome.h"

namespace ql {
namespace {

CommandLine Parse(std::vector<std::string>& words) {
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    return ParseCommandLine(arguments);
}

TEST(CommandLine, ValuesStandInTheirSwitchOrFollowIt) {
    std::vector<std::string> words{"-V", "/srv/my ws", "/s", "-ualice", "-P", "-secret", "-x"};
    const CommandLine line = Parse(words);
    EXPECT_EQ(line.viewedFolder, "/srv/my ws");
    EXPECT_TRUE(line.automatic && line.accountLogon && !line.test);
    EXPECT_EQ(line.user, "alice");
    EXPECT_EQ(line.password, "-secret");
    EXPECT_EQ(words[5], "       ");

    words = {"/srv/stray", "-V"};
    EXPECT_ANY_THROW(Parse(words));
}

TEST(CommandLine, TestRuns) {
    const std::tuple<std::vector<std::string>, Seconds, uint32_t> cases[] = {
        {{"-R0"}, 600, 0x3FF},
        {{"-A", "5", "-M", "10000000"}, 300, 0x001},
        {{"-a5x", "-m", "1100000100"}, 300, 0x070},
    };
    for (auto [words, duration, mask] : cases) {
        const TestRun test = Parse(words).test.value();
        EXPECT_EQ(test.duration, duration);
        EXPECT_EQ(test.protocolMask, mask);
    }
}

TEST(Schedule, TheSwitchFiresOnceOnEachChosenDay) {
    TestHome home;
    std::tm friday{.tm_min = 30, .tm_hour = 23, .tm_mday = 8, .tm_mon = 0, .tm_year = 127, .tm_isdst = -1};
    const Seconds switchTime = std::mktime(&friday);
    constexpr Seconds kDay = 86400;
    home.options.switchEnabled = true;
    home.options.switchOnDays = 0x1F;
    home.options.switchAtMinute = 1410;

    Clock::Set(switchTime - kDay);
    Schedule schedule(home.options);
    // It was built in the switch minute of Thursday.
    const std::pair<Seconds, bool> steps[] = {{10 - kDay, true}, {20 - kDay, false}, {-1, false},
                                              {5, true},         {50, false},        {600, false},
                                              {5, false},        {kDay, false},      {3 * kDay, true}};
    for (const auto& [offset, due] : steps) {
        Clock::Set(switchTime + offset);
        EXPECT_EQ(schedule.IsSwitchDue(), due) << offset;
    }
}

TEST(NTAccount, IsStoredEncipheredAndMustBeAnAdministrator) {
    TestHome home;
    WriteText(home.folder / "quenderlane", "auth required pam_permit.so\naccount required pam_permit.so\n");
    const auto logOn = [&] { return LogonAndImpersonate(home.settings, {}, home.folder.Get()); };
    EXPECT_EQ(logOn(), AccountLogon::NoAccount);

    ASSERT_TRUE(WriteNTAccount(home.settings, {"nobody", "sesam"}));
    const ByteBuffer stored = home.settings.GetBinary("Security", "NTUser").value();
    EXPECT_EQ(stored.size(), 20U);
    EXPECT_THAT(std::string(AsText(stored)), testing::Not(testing::HasSubstr("sam")));
    EXPECT_EQ(ReadNTAccount(home.settings)->password, "sesam");
    EXPECT_EQ(logOn(), AccountLogon::Failed);

    WriteNTAccount(home.settings, {".\\root", ""});
    EXPECT_EQ(logOn(), geteuid() == 0 ? AccountLogon::Impersonating : AccountLogon::Failed);
    Impersonate(std::nullopt);
}

}  // namespace
}  // namespace ql
