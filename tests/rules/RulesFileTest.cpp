#include "actions/kinds/ActionLog.h"
#include "actions/kinds/ActionMessage.h"
#include "rules/RuleTexts.h"
#include "rules/support/RulesFixture.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

class RulesFileTest : public RulesFixture {
protected:
    ByteBuffer FileBytes() const { return ReadFile(home.workspace.RulesFile()).value(); }

    void ExpectRefusal(std::string_view reason) {
        const ByteBuffer before = FileBytes();
        EXPECT_THAT([&] { rules.Initialize(); }, ThrowsMessage<Error>(HasSubstr(std::string(reason))));
        EXPECT_TRUE(rules.Services().All().empty());
        EXPECT_TRUE(FileBytes() == before);
    }
};

TEST_F(RulesFileTest, FirstRunLogsSevenProtocolsAndBlocksNothing) {
    std::vector<std::string> logged;
    for (const EventPtr& event : rules.Events().All()) {
        logged.push_back(event->GetRule()->service->name);
        EXPECT_FALSE(IsBuiltInEvent(event->Id()));
        EXPECT_TRUE(event->IsActiveNow() && event->NeedsSessionCheck() && !event->IsBlocking());
        EXPECT_TRUE(event->GetAction()->Get<ActionLog>()->KeepsContent());
        EXPECT_EQ(event->GetRule()->sessionTypeMask, SessionTypeMask::kAll);
    }
    EXPECT_THAT(logged, ElementsAre("HTTP", "FTP", "Telnet", "SMTP", "POP", "IMAP", "NNTP"));
    EXPECT_EQ(rules.Services().FindByPort(IpProtocol::Tcp, 8080)->parser.parserId, ParserId::Http);
    EXPECT_EQ(rules.Services().FindByPort(IpProtocol::Udp, 138)->name, "NetBIOS");
    EXPECT_EQ(Count("Parsers WHERE Id = QZID + 1"), 13);
    EXPECT_EQ(Count("ParserRuleTypes WHERE Id = 1 AND ParserId = 1 AND AllowBlock = 0"), 1);

    for (const int32_t specId : {1, 4, 5, 7, 100, 113}) {
        const ActionPtr action = rules.FindActionBySpecId(specId);
        EXPECT_FALSE(action->Get<ActionMessage>()->message->empty());
        EXPECT_EQ(action->Has(ActionKind::Log) && action->Get<ActionLog>()->KeepsContent(), specId == 5 || specId == 7);
    }
    EXPECT_THAT(home.TraceText(), testing::Not(HasSubstr("rror")));
}

TEST_F(RulesFileTest, IsPrivateAndEncipheredAndASecondStartChangesNothing) {
    const ByteBuffer before = FileBytes();
    EXPECT_EQ(AsText(before).find("Simple Log Action"), std::string_view::npos);
    using std::filesystem::perms;
    EXPECT_EQ(status(home.workspace.RulesFile()).permissions(), perms::owner_read | perms::owner_write);

    rules.PrepareFirstRun();
    rules.Initialize();
    EXPECT_TRUE(FileBytes() == before);
}

TEST_F(RulesFileTest, RefusesWhatItCannotUseAndLeavesItAlone) {
    Db().Execute("UPDATE Version SET QZVersion = 1040105");
    ExpectRefusal("newer");
    EXPECT_THROW(rules.GetFile().Upgrade(), Error);
    EXPECT_THAT(home.TraceText(), HasSubstr("QZ3 Version: 1040104, RULES.MDB Version: 1040105"));

    Db().ExecuteScript(R"(
        UPDATE Version SET QZVersion = 1040104;
        DROP TABLE NetGroups;
        CREATE TABLE NetGroups (GroupId, Type);
        INSERT INTO NetGroups VALUES (1, 2))");
    ExpectRefusal("NetObjectId");
    EXPECT_THAT(home.TraceText(), HasSubstr("Rules.mdb: (NetGroups) Exception reading field \"NetObjectId\""));
    Db().Execute("DROP TABLE NetGroups");
    ExpectRefusal("NetGroups");
    EXPECT_THAT(home.TraceText(), HasSubstr("Rules.mdb: Exception opening Recordset \"NetGroups\""));

    Db().ExecuteScript("CREATE TABLE NetGroups (GroupId, Type, NetObjectId); DROP VIEW NewRulesQuery");
    ExpectRefusal("NewRulesQuery");
    EXPECT_THAT(home.TraceText(), HasSubstr("Exception opening QueryDef \"NewRulesQuery\""));
    Db().Execute("DELETE FROM Version");
    ExpectRefusal("Version is empty");
    EXPECT_THAT(home.TraceText(), HasSubstr("Can't get Version from Rules Database: its table Version is empty"));

    home.settings.WriteString("Security", "RulesPassword", "wrong");
    ExpectRefusal("Rules.mdb");
    SaveAtomically(home.workspace.RulesFile(), {});
    ExpectRefusal("empty");
    EXPECT_THAT(home.TraceText(), HasSubstr("Error reading Rules Database: the file is empty"));
}

TEST_F(RulesFileTest, UpgradeAddsWhatIsMissingAndKeepsTheUsersRows) {
    const EventId own = AddEvent({}, BlockAction());
    const int64_t kinds = Count("ParserRuleTypes");
    Db().ExecuteScript(R"(
        UPDATE Version SET QZVersion = 1040103;
        DROP VIEW NewRulesQuery; DROP TABLE RatedURLs; DROP TABLE Filters;
        CREATE TABLE Filters (Id INTEGER PRIMARY KEY, Name, ClientId, ServerId, ServiceId);
        INSERT INTO Filters VALUES (1, 'Old', 0, 0, 1);
        DELETE FROM ParserRuleTypes WHERE QZRuleTypeID = 90;
        DELETE FROM Actions WHERE SpecId = 113;
        UPDATE Actions SET Name = 'Renamed' WHERE SpecId = 3)");

    EXPECT_THROW(RulesFile(home.workspace, home.settings, "/bin/false").Open(), Error);
    EXPECT_THROW(RulesFile(home.workspace, home.settings, "/bin/true").Open(), Error);
    rules.GetFile().Upgrade();
    rules.Initialize();

    EXPECT_TRUE(rules.Events().FindById(own)->IsBlocking());
    EXPECT_TRUE(rules.Filters().FindById(1)->IsActive());
    EXPECT_EQ(Count("ParserRuleTypes"), kinds);
    EXPECT_EQ(Count("Actions WHERE SpecId <> 0"), 21);
    EXPECT_EQ(rules.GetLowDiskAction()->Name(), "Renamed");
}

TEST_F(RulesFileTest, ABadRowCostsOnlyThatRow) {
    Db().ExecuteScript(R"(
        INSERT INTO Services (Id, Name, ParserId, Protocol) VALUES (50, 'a', 1, 9), (51, 'b', 99, 1), (52, 'c', 1, 1);
        INSERT INTO Ports VALUES (50, 5000, 5000), (52, 70000, 70001), (52, 50000, 50001);
        INSERT INTO NetObjects (Id, Type) VALUES (1, 77), (2, 0);
        INSERT INTO Rules (Id, ServiceId, ParserRuleTypeId) VALUES (50, 51, 1), (51, 52, 9999), (52, 52, 1);
        INSERT INTO Events (Id, ClientId, RuleId, ActionId, StartTime, Deleted) VALUES
            (50, 1, 52, 1, NULL, 0), (51, 0, 50, 1, NULL, 0), (52, 0, 52, 1, 'noon', 0), (53, 1, 50, 99, NULL, 1),
            (54, 2, 52, 1, '8:30', 0);
        INSERT INTO Filters (Id, ServiceId) VALUES (1, 50), (2, 52))");
    rules.Initialize();

    EXPECT_EQ(rules.Services().FindByPort(IpProtocol::Tcp, 50001)->name, "c");
    EXPECT_FALSE(rules.Services().FindByPort(IpProtocol::Tcp, 5000));
    EXPECT_EQ(rules.Events().All().size(), 7U + 2);
    EXPECT_FALSE(rules.IsEventActive(53));
    EXPECT_EQ(rules.Events().FindById(54)->GetEffeTim().startMinute, 8 * 60 + 30);
    EXPECT_EQ(rules.Filters().All().size(), 1U);
    for (const char* line : {"Invalid Protocol Type:9", "Invalid Parser ID:99 in Services", "Invalid NetObject Type:77",
                             "Invalid ServiceID:51 in rules", "ParserRuleTypeId:9999", "Invalid ClientID:1 in Events",
                             "Invalid RuleID:50 in Events", "time of ID:52", "Invalid ServiceID:50 in Filters"}) {
        EXPECT_THAT(home.TraceText(), HasSubstr(line));
    }
}

TEST_F(RulesFileTest, RowsReadBackAsWritten) {
    std::vector<NetObjectRow> objects{
        {.name = "it's", .type = NetObjectType::Range, .address = Ip("10.0.0.250"), .maskOrLast = Ip("10.0.1.5")},
        {.type = NetObjectType::Mac, .mac = test::At("200.1.2.3").mac},
        {.type = NetObjectType::User, .domain = "corp", .user = "a.*"},
        {.type = NetObjectType::Group,
         .members = {{.address = Ip("1.2.3.4")}, {.type = NetGroupRow::Type::Object, .objectId = 1}}}};
    for (NetObjectRow& object : objects) object.WriteToDB(Db());
    objects.back().members.pop_back();
    objects.back().WriteToDB(Db());
    EXPECT_EQ(ReadNetObjects(Db()), objects);

    FilterRow filter{.name = "f", .serviceId = 1, .time = {0x15, 22 * 60, 6 * 60 + 5}, .order = 3, .description = "d"};
    filter.WriteToDB(Db());
    EXPECT_THAT(ReadFilters(Db()), ElementsAre(filter));

    RuleRow rule = ReadRules(Db()).front();
    rule.params = {{ParamType::Bytes, 0xFFFFFF01, 0, "", "0A1F"}};
    rule.WriteToDB(Db());
    EXPECT_EQ(ReadRules(Db()).front(), rule);
}

TEST_F(RulesFileTest, AnEmptiedAlertCanBeSwitchedOnAgain) {
    Db().Execute("UPDATE Actions SET ActionType = -1 WHERE SpecId = 105");
    EXPECT_TRUE(rules.ReloadAction(105));
    const ActionPtr emptied = rules.FindActionBySpecId(105);
    EXPECT_TRUE(!emptied || emptied->Kinds().empty());

    Db().Execute("UPDATE Actions SET ActionType = 4 WHERE SpecId = 105");
    EXPECT_TRUE(rules.ReloadAction(105));
    EXPECT_TRUE(rules.FindActionBySpecId(105)->Has(ActionKind::Message));
}

TEST_F(RulesFileTest, UsersLogOnOnlyWithTheirPassword) {
    const EventId event = 70'000;
    Db().Execute("INSERT INTO Events (Id, Deleted) VALUES (?, 1)", {event});
    UserRow{.name = "O'Brien", .events = {6, event, 999}}.WriteToDB(Db());

    EXPECT_EQ(rules.CheckUser("o'brien", ""), LogonResult::Accepted);
    ASSERT_TRUE(rules.SetUserPassword("O'BRIEN", "Secret"));
    EXPECT_EQ(Count("Users WHERE Password LIKE '%Secret%'"), 0);
    EXPECT_EQ(rules.CheckUser("o'brien", "Secret"), LogonResult::Accepted);
    EXPECT_EQ(rules.CheckUser("o'brien", "secret"), LogonResult::WrongPassword);
    EXPECT_EQ(rules.CheckUser("o'brien", ""), LogonResult::WrongPassword);
    EXPECT_EQ(rules.CheckUser("' OR ''='", ""), LogonResult::UnknownUser);
    EXPECT_THAT(rules.GetUserEvents("o'brien"), ElementsAre(6, event));

    EXPECT_EQ(rules.CheckUser("administrator", ""), LogonResult::Accepted);
    EXPECT_EQ(rules.CheckUser("administrator", "Gwmi Apqnrzuy, tmn"), LogonResult::WrongPassword);
    rules.SetUserPassword(kAdministrator, "root");
    rules.PrepareFirstRun();
    EXPECT_EQ(rules.CheckUser(kAdministrator, ""), LogonResult::WrongPassword);

    std::filesystem::remove(home.workspace.RulesFile());
    EXPECT_EQ(rules.CheckUser("o'brien", "Secret"), LogonResult::NoDatabase);
    EXPECT_EQ(rules.CheckUser(kAdministrator, "root"), LogonResult::Accepted);
}

TEST_F(RulesFileTest, EventIdsGiveTheirTexts) {
    const EventId deleted = AddEvent({.event = {.name = "Gone", .deleted = true}});
    rules.Initialize();
    const CTextTable misc(TextTableKind::MiscTexts);
    RuleTexts texts(rules, servers, misc);
    const auto line = [&](EventId id) {
        const RuleStrings strings = texts.GetRuleStrings(id);
        return strings.name + '|' + strings.action;
    };
    EXPECT_EQ(line(BuiltInEvent::kDoom), "Doom over the network|");
    EXPECT_EQ(line(BuiltInEvent::kLongAttachmentName), "Long attachment name|Long attachment name");
    EXPECT_EQ(line(6), "Log all HTTP|Simple Log Action");
    EXPECT_EQ(line(deleted), "Gone|");
    EXPECT_EQ(line(kNoEvent), "|");

    for (const EventId id : {BuiltInEvent::kVirus, 6, deleted}) texts.ToggleEventEnabled(id);
    rules.Initialize();
    EXPECT_TRUE(texts.IsEventEnabled(BuiltInEvent::kVirus));
    EXPECT_FALSE(texts.IsEventEnabled(6));
    EXPECT_FALSE(texts.IsEventEnabled(deleted));
}

}  // namespace
}  // namespace ql
