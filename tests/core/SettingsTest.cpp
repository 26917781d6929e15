#include <gmock/gmock.h>

#include "platform/Error.h"
#include "support/TestHome.h"

namespace ql {
namespace {

class Settings : public testing::Test, protected TestHome {};

TEST_F(Settings, TwoProgramsKeepEachOthersValues) {
    CRegProfile other(home.SettingsFile());
    ASSERT_TRUE(settings.WriteString("Helpers\\FTP", "a \"b\"/c", "it's\n\xC3\xA9"));
    ASSERT_TRUE(other.WriteInt("Options", "Mask", 0xC000010F));
    ASSERT_TRUE(other.WriteBinary("PDC", "Order", ByteBuffer{0, 0xAB}));
    ASSERT_TRUE(settings.WriteInt("OPTIONS", "Gone", 1));
    ASSERT_TRUE(other.WriteString("options", "gone", std::nullopt));

    const CRegProfile fresh(home.SettingsFile());
    EXPECT_EQ(fresh.GetString("helpers\\ftp", "A \"B\"/C"), "it's\n\xC3\xA9");
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetInt("Options", "Mask", 0)), 0xC000010F);
    EXPECT_EQ(fresh.GetBinary("PDC", "Order"), (ByteBuffer{0, 0xAB}));
    EXPECT_FALSE(fresh.Has("Options", "Gone"));
}

TEST_F(Settings, AFileThatDoesNotParseIsNeverReplacedOrWritten) {
    settings.WriteString("A", "b", "\xFF\xFE");
    EXPECT_NO_THROW(settings.Reload());

    WriteText(home.SettingsFile(), "[Options]\nAutostart = = 1\n");
    EXPECT_THAT([&] { CRegProfile{home.SettingsFile()}; },
                testing::ThrowsMessage<Error>(testing::HasSubstr("settings.toml, line 2")));
    EXPECT_FALSE(settings.WriteInt("Options", "Autostart", 0));
    settings.SetReadOnly();
    EXPECT_TRUE(settings.WriteInt("Options", "Autostart", 0));
    EXPECT_EQ(ReadText(home.SettingsFile()), "[Options]\nAutostart = = 1\n");
}

TEST_F(Settings, AFileCutShortIsRefusedAndKept) {
    ASSERT_TRUE(settings.WriteInt("Options", "SessionTimeout", 300));
    ASSERT_TRUE(settings.WriteString("Options", "SmtpServer", "mail.example"));
    const std::string whole = ReadText(home.SettingsFile());
    const std::string cutAfterALine = whole.substr(0, whole.find("SessionTimeout"));
    const std::string cutInALine = whole.substr(0, whole.find("300") + 1);
    for (const std::string& damaged : {std::string(), std::string("\n"), cutAfterALine, cutInALine}) {
        SCOPED_TRACE(damaged);
        WriteText(home.SettingsFile(), damaged);
        EXPECT_THAT([&] { CRegProfile{home.SettingsFile()}; },
                    testing::ThrowsMessage<Error>(testing::HasSubstr("settings.toml is")));
        EXPECT_FALSE(settings.WriteInt("Options", "Autostart", 0));
        EXPECT_EQ(ReadText(home.SettingsFile()), damaged);
    }

    // What a person appends or writes without the closing line is taken as it stands.
    WriteText(home.SettingsFile(), whole + "[Later]\nAdded = 1\n");
    EXPECT_EQ(CRegProfile(home.SettingsFile()).GetInt("Later", "Added", 0), 1);
    WriteText(home.SettingsFile(), "[Options]\nSessionTimeout = 300\n");
    EXPECT_EQ(CRegProfile(home.SettingsFile()).GetInt("Options", "SessionTimeout", 60), 300);
}

TEST_F(Settings, OptionsAreDerivedFromTheStoredValues) {
    WriteText(home.SettingsFile(),
              "[Options]\nVirusChecking = 1\nCheckMailHTML1 = 0x10F\nAutostart = false\n"
              "[Statistics]\nFrames = 0\n[Autosave]\nInterval = -1\n[Window]\nLayout = '1 2 3 4 5 6 0 0 0 0'\n");
    settings.Reload();
    options.ReadOptions();
    EXPECT_EQ(options.statisticsFrames, 12);
    EXPECT_EQ(options.autosaveMinutes, 20);
    EXPECT_FALSE(options.autostart);
    EXPECT_EQ(options.GetWindowLayout(900, 600).values, (std::array{5, 6, 0, 0, 0, 0, 3, 0}));
    EXPECT_EQ(options.GetHelper(14)->commandLine, "$(ServerName)");
    EXPECT_FALSE(options.GetHelper(5));

    options.smtpServer.Set("mail.example");
    ASSERT_TRUE(options.WriteOptions());
    CRegProfile stored(home.SettingsFile());
    EXPECT_EQ(stored.GetInt("Options", "VirusChecking", 1), 0);
    EXPECT_EQ(static_cast<uint32_t>(Options(stored).checkMailHtml1), 0x8000010F);
    EXPECT_EQ(Options(stored).smtpServer.Get(), "mail.example");
}

TEST_F(Settings, StealthBlockingSwitchesSpoofingDetectionAtOnce) {
    options.SetViolationSetting(ViolationKind::MacSpoofing, 7);
    options.stealthBlocking = true;
    EXPECT_EQ(options.GetViolationSetting(ViolationKind::MacSpoofing), 0x10007U);
    EXPECT_TRUE(options.IsDetectionOn(ViolationKind::SynAttack));
    options.stealthBlocking = false;
    EXPECT_TRUE(options.IsDetectionOn(ViolationKind::MacSpoofing));
}

TEST_F(Settings, IcmpStaysWhileEitherPingDetectionIsOn) {
    options.monitoredServicesOnly = true;
    options.SetViolationSetting(ViolationKind::PingFlooding, Options::kDetectionOff);
    options.SetViolationSetting(ViolationKind::PingAbuse, 0xFFFF);  // the highest threshold, still on
    EXPECT_FALSE(options.IsMonitoredOnly());
    options.SetViolationSetting(ViolationKind::PingAbuse, Options::kDetectionOff | 5);
    EXPECT_TRUE(options.IsMonitoredOnly());
}

TEST_F(Settings, OnlyTheHomesKeyOpensASealedText) {
    for (const std::string_view secret : {"", "p", "pass word \xC3\xA9"}) {
        EXPECT_EQ(CKTAStrCrypt(home.CoderKeyFile()).Decode(coder.Encode(secret) + '\0'), secret);
    }
    std::string sealed = coder.Encode("secret");
    EXPECT_NE(sealed, coder.Encode("secret"));
    EXPECT_EQ(CKTAStrCrypt(folder / "other.key").Decode(sealed), "\n");
    sealed[18] = sealed[18] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {sealed, std::string(), std::string("===="), std::string("not base64!")}) {
        EXPECT_EQ(coder.Decode(bad), "\n");
    }
}

TEST_F(Settings, ADamagedKeyFileIsRefusedAndKept) {
    const std::string sealed = coder.Encode("secret");
    const std::string stored = ReadText(home.CoderKeyFile());
    std::string flipped = stored;
    flipped[5] ^= 1;
    for (const std::string& damaged : {std::string(), stored.substr(0, 31), flipped, std::string(64, 'k')}) {
        SCOPED_TRACE(damaged.size());
        WriteText(home.CoderKeyFile(), damaged);
        EXPECT_THAT([&] { CKTAStrCrypt{home.CoderKeyFile()}; },
                    testing::ThrowsMessage<Error>(testing::HasSubstr("coder.key is damaged")));
        EXPECT_EQ(ReadText(home.CoderKeyFile()), damaged);
    }

    // A file that holds the key alone still opens what it sealed, and from then on is checked.
    WriteText(home.CoderKeyFile(), stored.substr(0, 32));
    EXPECT_EQ(CKTAStrCrypt(home.CoderKeyFile()).Decode(sealed), "secret");
    EXPECT_EQ(ReadText(home.CoderKeyFile()), stored);
}

TEST(Home, AFolderThatWasThereKeepsOthersOut) {
    const TempFolder folder;
    ASSERT_TRUE(MakePrivateFolder(folder / "home"));
    permissions(folder / "home", std::filesystem::perms{0755});
    Home(folder / "home").Prepare();
    EXPECT_EQ(status(folder / "home").permissions(), std::filesystem::perms{0700});
    EXPECT_EQ(status(folder / "home/run").permissions(), std::filesystem::perms{0700});
}

}  // namespace
}  // namespace ql
