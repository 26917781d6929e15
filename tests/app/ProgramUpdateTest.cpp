#include "app/update/ProgramUpdate.h"

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <sys/file.h>

#include <memory>

#include "app/support/TestApp.h"
#include "core/Ascii.h"
#include "driver/support/VethLink.h"
#include "platform/Process.h"
#include "rules/support/TestRules.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// The tenth category.
constexpr uint32_t kGames = 512;

/// Installs the list that files games.example under games, and says so; it checks where it runs.
constexpr std::string_view kInstallsUrls =
    "#!/bin/sh\n[ \"$1\" = /auto ] && [ \"$PWD\" = \"$2\" ] || exit 2\n"
    "printf 'games.example 9\\n' > \"$2/urls.txt\"\nprintf U > VAVeduzi.sgn\n";

std::string Sha256Sum(const Path& file) {
    const ProgramResult result = RunProgram({"sha256sum", {file.string()}}, 10s);
    return result.output.substr(0, result.output.find(' '));
}

test::Frames GamesPage(uint16_t port) {
    return test::TcpScript(test::At("10.0.0.5", port), test::At("10.0.0.80", 80))
        .Handshake()
        .Client("GET /chess.html HTTP/1.1\r\nHost: games.example\r\n\r\n")
        .Server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nchess")
        .Close()
        .frames;
}

/// Signs as the publisher of updates does.
class Publisher {
public:
    Publisher() {
        const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        EXPECT_TRUE(EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_keygen(context.get(), &key) == 1);
        m_key.reset(key);
    }

    std::string PublicKey() const {
        ByteBuffer raw(32);
        size_t size = raw.size();
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(m_key.get(), raw.data(), &size), 1);
        return ToHex(raw);
    }

    /// Writes the program and its signature.
    void Publish(const Path& program, std::string_view content) const {
        WriteText(program, content);
        fs::permissions(program, fs::perms::owner_all);
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        ByteBuffer signature(64);
        size_t size = signature.size();
        const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
        EXPECT_TRUE(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) == 1 &&
                    EVP_DigestSign(context.get(), signature.data(), &size, bytes, content.size()) == 1);
        WriteText(program.string() + ".sig", AsText(signature));
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, EVP_PKEY_free};
};

class ProgramUpdateTest : public testing::Test, protected TestApp {
protected:
    ProgramUpdateTest() {
        CRegProfile settings(home.SettingsFile());
        settings.WriteString(ProgramUpdate::kKeySection, ProgramUpdate::kKeyName, publisher.PublicKey());
        settings.WriteString("ContentLists", "UrlCategories", (home.EngineFolder() / "urls.txt").string());
        Start();
    }
    void TearDown() override { app.reset(); }

    /// Skips the test where the user may not make namespaces.
    void StartOnTheLink(test::VethLink& link) {
        link.Join(80);
        if (IsSkipped() || HasFatalFailure()) return;
        app.reset();
        CRegProfile(home.SettingsFile()).WriteString("Driver", "Adapters", "client");
        Start();
    }

    UpdateOutcome Update(const Path& program) {
        const UpdateProgram prepared = app->Update().Prepare(program);
        return app->Update().Run(prepared);
    }

    Publisher publisher;
    const Path program = folder / "VAVeduzi.exe";
    const Path result = home.EngineFolder() / ProgramUpdate::kResultFile;
};

TEST_F(ProgramUpdateTest, ASignedProgramInstallsTheUrlListThatTheNextTracingUses) {
    const auto isGames = [&] {
        return app->GetEngine().contentEngines.TestURLForCategories("http://games.example/chess.html", {kGames, 0});
    };
    Replay(GamesPage(41000));
    EXPECT_FALSE(isGames());

    publisher.Publish(program, kInstallsUrls);
    EXPECT_EQ(Update(program), UpdateOutcome::UrlList);
    EXPECT_FALSE(fs::exists(result));
    Replay(GamesPage(41001));
    EXPECT_TRUE(isGames());
}

/// What a client on the link gets for the page of games.example, which the server sends when it is asked.
std::string VisitGames(const test::VethLink& link) {
    const Socket client = Socket::ConnectTcp({{10, 0, 0, 2}, 80}, 10s);
    const Socket server = link.Accept();
    client.Send(AsBytes("GET /chess.html HTTP/1.1\r\nHost: games.example\r\n\r\n"), 10s);
    // A refused request never reaches the server.
    const auto request = server.Receive(3s);
    if (request && !request->empty()) {
        try {
            server.Send(AsBytes("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nchess"), 10s);
        } catch (const Error&) {
            // The program has reset it.
        }
    }
    try {
        return test::ReadToEnd(client);
    } catch (const Error& error) {
        return error.what();
    }
}

TEST_F(ProgramUpdateTest, AfterTheUpdateTheNewCategoryBlocksOnALiveLink) {
    test::VethLink link;
    StartOnTheLink(link);
    if (IsSkipped() || HasFatalFailure()) return;
    CRulesDB& rules = app->GetEngine().rules;
    AddEvent(rules, *rules.GetFile().Open(), app->Coder(),
             {.condition = Condition::UrlCategory, .params = {{ParamType::Categories, kGames}}},
             BlockAction("No games here"));
    app->GetTracing().ApplyRules();
    app->GetTracing().StartTracing();
    // The first visit of a site files it, and the driver refuses the next ones.
    for (int visit = 0; visit < 2; ++visit) {
        EXPECT_THAT(VisitGames(link), HasSubstr("chess")) << "the old list knows no games";
    }

    publisher.Publish(program, kInstallsUrls);
    EXPECT_EQ(Update(program), UpdateOutcome::UrlList);
    EXPECT_EQ(app->GetTracing().State(), TracingState::Active);
    VisitGames(link);
    EXPECT_THAT(VisitGames(link), HasSubstr("No games here"));
}

TEST_F(ProgramUpdateTest, AChangedProgramNeverRunsAndWithoutAKeyTheOperatorSeesItsDigest) {
    publisher.Publish(program, kInstallsUrls);
    std::string changed(kInstallsUrls);
    changed[changed.find("9\\n")] = '8';
    WriteText(program, changed);
    try {
        Update(program);
        ADD_FAILURE() << "it ran";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("does not match its signature"));
    }
    fs::remove(program.string() + ".sig");
    EXPECT_THROW(Update(program), Error);
    EXPECT_FALSE(fs::exists(home.EngineFolder() / "urls.txt"));

    app->Settings().WriteString(ProgramUpdate::kKeySection, ProgramUpdate::kKeyName, std::nullopt);
    const UpdateProgram prepared = app->Update().Prepare(program);
    EXPECT_FALSE(prepared.IsSigned());
    // As sha256sum shows it to the operator who compares.
    EXPECT_EQ(prepared.Sha256(), Sha256Sum(program));
    EXPECT_EQ(app->Update().Run(prepared), UpdateOutcome::UrlList);
    const Path copyFolder = prepared.Copy().parent_path();
    EXPECT_NE(copyFolder, program.parent_path());
}

/// Each failure says so, deletes no list of ours and leaves tracing running as it ran.
TEST_F(ProgramUpdateTest, AFailedUpdateSaysSoAndTracingRunsAgain) {
    test::VethLink link;
    StartOnTheLink(link);
    if (IsSkipped() || HasFatalFailure()) return;
    app->GetTracing().StartTracing();
    WriteText(home.EngineFolder() / "urls.txt", "kept.example 1\n");

    const struct {
        const char* what;
        std::string_view script;
        std::optional<UpdateOutcome> outcome;  ///< nothing: it throws
    } cases[] = {
        {"writes nothing, beside an old result", "#!/bin/sh\nexit 0\n", UpdateOutcome::Failed},
        {"writes garbage", "#!/bin/sh\nprintf 'x' > \"$2/VAVeduzi.sgn\"\n", UpdateOutcome::Failed},
        {"is no program, and no shell runs it",
         "\x7f"
         "ELF garbage",
         std::nullopt},
        {"hangs", "#!/bin/sh\nexec sleep 60\n", std::nullopt},
        {"holds its second stage",
         "#!/bin/sh\n(flock -x 9; sleep 2; printf R >&8) 9>\"$2/UPGRADE_RUNEVENT\" "
         "8>\"$2/VAVeduzi.sgn\" &\nsleep 0.3\n",
         UpdateOutcome::Rules},
    };
    for (const auto& test : cases) {
        WriteText(result, "U");
        publisher.Publish(program, test.script);
        const UpdateProgram prepared = app->Update().Prepare(program);
        if (test.outcome) {
            EXPECT_EQ(app->Update().Run(prepared, 3s), *test.outcome) << test.what;
        } else {
            EXPECT_THROW(app->Update().Run(prepared, 3s), Error) << test.what;
        }
        EXPECT_FALSE(fs::exists(result)) << test.what;
        EXPECT_EQ(app->GetTracing().State(), TracingState::Active) << test.what;
        EXPECT_TRUE(fs::exists(home.EngineFolder() / "urls.txt")) << test.what;
    }
}

}  // namespace
}  // namespace ql
