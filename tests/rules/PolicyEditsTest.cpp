#include "rules/edit/PolicyEdits.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "actions/ActionStorage.h"
#include "rules/edit/Conditions.h"
#include "rules/edit/Wording.h"
#include "rules/support/TestRules.h"

namespace ql {
namespace {

using testing::HasSubstr;

class PolicyEdits : public testing::Test {
protected:
    PolicyDraft Load() { return LoadPolicy({*database, home.coder}); }
    void Save() {
        SavePolicy({*database, home.coder}, loaded, policy);
        policy = loaded = Load();
    }
    int64_t Number(const std::string& sql) { return database->QueryInt(sql).value(); }

    template <class Row>
    static Row Named(const DraftTable<Row>& table, std::string_view name) {
        return *std::ranges::find(table, name, &Row::name);
    }
    RuleRow Wanted(std::string_view service, Condition condition, ParamRows params = {}) {
        return {.serviceId = Named(policy.services, service).id, .condition = condition, .params = std::move(params)};
    }
    ActionId NewAction(ActionKind kind) { return PutAction(policy, ActionRow::With({kind})).id; }
    NetObjectRow Group(NetObjectId member) {
        return {.type = NetObjectType::Group, .members = {{.type = NetGroupRow::Type::Object, .objectId = member}}};
    }

    TestHome home;
    TestRules rig{home};
    std::unique_ptr<Database> database = rig.rules.GetFile().Open();
    PolicyDraft loaded = Load();
    PolicyDraft policy = loaded;
};

TEST_F(PolicyEdits, RefusesWhatWouldNotWork) {
    const NetObjectId host = FindOrAddStations(policy, *ParseStations("10.0.0.1"));
    const NetObjectId inner = PutNetObject(policy, Group(host)).id;
    NetObjectRow cycle = Group(PutNetObject(policy, Group(inner)).id);
    cycle.id = inner;
    const ActionId log = Named(policy.actions, "Simple Log Action").id;
    const ActionId block = NewAction(ActionKind::Block);
    const ParamRows word{{ParamType::Text, 0, 0, "word"}};
    PutEvent(policy, {.actionId = log}, Wanted("SMTP", Condition::Subject, word));
    PutUser(policy, {.name = "dana"});
    ActionRow blockingLog = ActionRow::With({ActionKind::Block});
    blockingLog.id = log;
    ServiceRow plainSmtp = Named(policy.services, "SMTP");
    const int32_t plain = plainSmtp.parserRowId = Named(policy.services, "SSH").parserRowId;
    const auto event = [&](ActionId action, RuleRow rule) {
        return [=](PolicyDraft& p) { return PutEvent(p, {.actionId = action}, rule); };
    };

    const std::pair<std::function<EditOutcome(PolicyDraft&)>, const char*> cases[] = {
        {[&](auto& p) { return PutNetObject(p, cycle); }, "contain itself"},
        {[&](auto& p) { return PutService(p, {.parserRowId = plain}); }, "at least one port"},
        {[&](auto& p) {
             return PutService(p, {.parserRowId = plain, .ranges = {{70, 90}}});
         },
         "Port 80 already"},
        {[&](auto& p) {
             return PutService(p, {.parserRowId = plain, .ranges = {{5, 9}, {9, 9}}});
         },
         "twice"},
        {[&](auto& p) { return PutService(p, plainSmtp); }, "Subject contains"},
        {event(block, Wanted("SMTP", Condition::Subject, word)), "not blocked"},
        {[&](auto& p) { return PutAction(p, blockingLog); }, "not blocked"},
        {event(log, Wanted("SSH", Condition::Bytes, {{.type = ParamType::Bytes, .message = "0A1"}})), "pairs"},
        {event(log, Wanted("SSH", Condition::AnyString, {{.type = ParamType::Text, .string = "[a-"}})), "no valid"},
        {[&](auto& p) { return PutUser(p, {.name = "DANA "}); }, "already a user"},
        {[&](auto& p) { return PutUser(p, {.name = "Administrator"}); }, "reserved"},
    };
    for (const auto& [edit, reason] : cases) {
        PolicyDraft trial = policy;
        const FieldProblems problems = edit(trial).problems;
        EXPECT_THAT(problems.empty() ? "" : problems[0].text, HasSubstr(reason));
    }
    EXPECT_THAT(DeleteDefinition(policy, CountedTable::NetObjects, host), HasSubstr("used by"));
    EXPECT_THAT(DeleteDefinition(policy, CountedTable::Actions, log), HasSubstr("Log all"));
    EXPECT_THAT(DeleteDefinition(policy, CountedTable::Services, plainSmtp.id), HasSubstr("Any SMTP session"));
    EXPECT_THAT(DeleteDefinition(policy, CountedTable::Actions, Named(policy.actions, "Low disk space").id),
                HasSubstr("built-in"));
}

TEST_F(PolicyEdits, DeletingMarksRowsAndKeepsTheCountsTrue) {
    const NetObjectId host = FindOrAddStations(policy, *ParseStations("10.0.0.1"));
    PutEvent(policy, {.name = "Own", .clientId = host, .serverId = host, .actionId = NewAction(ActionKind::Block)},
             Wanted("SSH", Condition::SessionEnd));
    PutUser(policy, {.name = "dana", .events = {policy.events.rows[0].id}});
    Save();
    const std::string counts =
        "SELECT (SELECT RefCount FROM NetObjects) * 100 + (SELECT RefCount FROM Services WHERE Name = 'SSH') * 10 + "
        "(SELECT RefCount FROM Actions WHERE Name = 'Block the session')";
    EXPECT_EQ(Number(counts), 211);
    EXPECT_EQ(policy.users.rows[0].events, std::vector{Named(policy.events, "Own").id});

    DeleteEvent(policy, Named(policy.events, "Own").id);
    EXPECT_EQ(DeleteDefinition(policy, CountedTable::NetObjects, policy.netObjects.rows[0].id), "");
    policy.users.rows.clear();
    Save();
    EXPECT_EQ(Number(counts), 0);
    EXPECT_EQ(Number("SELECT Deleted FROM Events WHERE Name = 'Own'"), 1);
    EXPECT_EQ(Number("SELECT Deleted FROM NetObjects"), 1);
    EXPECT_EQ(Number("SELECT (SELECT count(*) FROM Users) + (SELECT count(*) FROM UserPermissions)"), 0);
}

TEST_F(PolicyEdits, AnActionThatBeginsToBlockGivesOnlyItsOwnEventsABlockingRule) {
    const ActionId alert = NewAction(ActionKind::Message);
    PutEvent(policy, {.name = "Own", .actionId = alert}, Wanted("HTTP", Condition::SessionEnd));
    ASSERT_EQ(Named(policy.events, "Own").ruleId, Named(policy.events, "Log all HTTP").ruleId);

    ActionRow blocking = ActionRow::With({ActionKind::Block});
    blocking.id = alert;
    EXPECT_TRUE(PutAction(policy, blocking).problems.empty());
    Save();
    EXPECT_EQ(policy.rules.Find(Named(policy.events, "Own").ruleId)->blockKind, BlockKind::Connection);
    EXPECT_EQ(policy.rules.Find(Named(policy.events, "Log all HTTP").ruleId)->blockKind, BlockKind::None);
}

TEST_F(PolicyEdits, TheStoredOrderIsTheListsAndANewEventIsNeverBehindItsCatchAll) {
    const ActionId log = Named(policy.actions, "Simple Log Action").id;
    const auto add = [&](const char* name, const char* client) {
        const NetObjectId station = FindOrAddStations(policy, *ParseStations(client));
        return PutEvent(policy, {.name = name, .clientId = station, .actionId = log},
                        Wanted("FTP", Condition::SessionEnd))
            .id;
    };
    MoveEvent(policy, Named(policy.events, "Log all FTP").id, add("First", "10.0.0.1"));
    add("Second", "10.0.0.2");
    Save();
    std::vector<std::string> names;
    for (size_t i = 0; i < 4; ++i) names.push_back(policy.events.rows[i].name);
    EXPECT_THAT(names, testing::ElementsAre("Second", "Log all FTP", "First", "Log all HTTP"));
}

TEST_F(PolicyEdits, AWriterThatDiesHalfwayLeavesTheFileAsItWas) {
    // The users are written last; this makes their row take far longer than the test waits.
    database->ExecuteScript(R"(
        CREATE TABLE Slow (N);
        WITH RECURSIVE Counted (N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM Counted WHERE N < 2000)
            INSERT INTO Slow SELECT N FROM Counted;
        CREATE TRIGGER SlowUser BEFORE INSERT ON Users BEGIN SELECT count(*) FROM Slow, Slow AS b, Slow AS c; END)");
    PutEvent(policy, {.name = "Own", .actionId = NewAction(ActionKind::Block)}, Wanted("SSH", Condition::SessionEnd));
    FindOrAddStations(policy, *ParseStations("10.0.0.1"));
    PutUser(policy, {.name = "dana"});
    DeleteEvent(policy, Named(policy.events, "Log all FTP").id);

    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        SavePolicy({*rig.rules.GetFile().Open(), home.coder}, loaded, policy);
        _exit(0);
    }
    const Path journal = home.workspace.RulesFile().string() + "-journal";
    for (int waited = 0; waited < 500 && !std::filesystem::exists(journal); ++waited) usleep(10'000);
    usleep(200'000);
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before it could be cut off";

    database->ExecuteScript("DROP TRIGGER SlowUser");
    EXPECT_TRUE(Load().HasSameRows(loaded));
}

TEST(TypedStations, AreReadOrRefused) {
    const std::pair<const char*, const char*> cases[] = {{" 10.1.2.3/16 ", "10.1.0.0/16"},
                                                         {"10.1.2.3/255.255.255.0", "10.1.2.0/24"},
                                                         {"0.0.0.0/0", "0.0.0.0/0"},
                                                         {"10.0.0.5 - 10.0.0.9", "10.0.0.5-10.0.0.9"},
                                                         {"02-00-0a-00-00-01", "02:00:0A:00:00:01"},
                                                         {"My-Site.example", "my-site.example"},
                                                         {"10.0.0.300", ""},
                                                         {"10.0.0", ""},
                                                         {"10.0.0.1/33", ""},
                                                         {"10.0.0.9-10.0.0.5", ""},
                                                         {"10.0.0.1/", ""},
                                                         {"sales", ""},
                                                         {"", ""}};
    for (const auto& [typed, meaning] : cases) {
        const std::optional<NetObjectRow> object = ParseStations(typed);
        EXPECT_EQ(object ? Describe(PolicyDraft{}, *object) : "", meaning) << typed;
    }
}

}  // namespace
}  // namespace ql
