#include "capture/names/StationUsers.h"
#include "rules/support/RulesFixture.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

using KnownUsersTest = RulesFixture;

TEST_F(KnownUsersTest, AUsersBlockerHoldsAcrossARestartOfTracing) {
    const NetObjectId alice = AddObject({.type = NetObjectType::User, .user = "alice"});
    const EventId blocker = AddEvent({.event = {.clientId = alice}}, BlockAction());
    rules.Initialize();
    CTextTable names(TextTableKind::UserNames);
    CLoginUserTable logins;
    const StationId station = clients.AddStation({.ip = Ip("10.0.0.1"), .mac = test::At("10.0.0.1").mac});
    logins.SetUser(station, names.GetId("alice"), LogonKind::DomainController);

    StationUsers users(clients, names, logins, rules.NetObjects());
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9"), [&] { users.SendKnownUsers(); }), blocker);
}

}  // namespace
}  // namespace ql
