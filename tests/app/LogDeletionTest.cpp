#include "app/logs/LogDeletion.h"

#include <gmock/gmock.h>

#include "app/support/TestApp.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

using testing::UnorderedElementsAre;

constexpr Seconds kDay = 86400;

class LogDeletionTest : public testing::Test {
protected:
    /// A finished session of that client, that many days old, with a log of its own.
    LogId Log(const std::string& client, SessionType type, int daysOld) {
        SessionFile file(app->Data().logs);
        EXPECT_TRUE(file.Create());
        file.AddRecord(LogRecordType::ClientData, AsBytes("data"));
        const LogId log = file.GetId();
        EXPECT_TRUE(file.Close());
        const auto time = static_cast<int32_t>(Clock::Now() - daysOld * kDay - 60);
        const EventRecord session{.sessionType = type,
                                  .client = app->Data().clients.AddStation({.name = client}),
                                  .server = app->Data().servers.AddStation({.name = "server"}),
                                  .startTime = time,
                                  .eventId = 6,
                                  .lastTime = time,
                                  .logId = log};
        app->Data().trees.AddToDBQueue(false, session, TreeFlag::kEnded);
        app->Data().trees.Flush();
        return log;
    }
    CTreeMDB& Sessions() { return app->Data().trees.Sessions(); }
    /// The logs of the leaves in each ordering; every ordering must list the same.
    std::vector<LogId> Listed() {
        std::vector<LogId> logs;
        for (const NodeId leaf : Sessions().ListLeaves(kRootNode, 0))
            logs.push_back(Sessions().GetLeafRecord(leaf)->logId);
        for (Ordering ordering = 1; ordering < kOrderings; ++ordering) {
            EXPECT_EQ(Sessions().ListLeaves(kRootNode, ordering).size(), logs.size()) << ordering;
        }
        return logs;
    }
    bool OnDisk(LogId log) { return exists(app->Data().logs.GetPath(log)); }

    TestApp rig;
    CKTAApp* app = &rig.Start();
};

TEST_F(LogDeletionTest, DeletesExactlyTheChosenClientsOldSessionsOfTheServiceAlsoAfterARestart) {
    const LogId oldFtp = Log("10.0.0.1", SessionType::Ftp, 6);
    const LogId newFtp = Log("10.0.0.1", SessionType::Ftp, 1);
    // SMTP's tree code is FTP's protocol code: the one must not be taken for the other.
    const LogId oldMail = Log("10.0.0.1", SessionType::Smtp, 6);
    const LogId otherClient = Log("10.0.0.2", SessionType::Ftp, 6);

    const std::vector<LogClient> clients = ListLogClients(Sessions(), app->Data().clients, app->Data().userNames);
    const std::vector<LogService> services = ListLogServices(Sessions(), app->GetEngine().rules.Services());
    const auto client = std::ranges::find(clients, "10.0.0.1", &LogClient::label);
    const auto ftp = std::ranges::find(services, "FTP", &LogService::label);
    ASSERT_NE(client, clients.end());
    ASSERT_NE(ftp, services.end());

    std::vector<int> percents;
    const LogDeletionOutcome outcome = DeleteLogs(Sessions(), {{*client}, {ftp->keys}, 5}, [&](int percent) {
        percents.push_back(percent);
        return true;
    });
    EXPECT_EQ(outcome.deleted, 1U);
    EXPECT_EQ(outcome.kept, 0U);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_THAT(Listed(), UnorderedElementsAre(newFtp, oldMail, otherClient));
    EXPECT_FALSE(OnDisk(oldFtp));
    for (const LogId kept : {newFtp, oldMail, otherClient}) EXPECT_TRUE(OnDisk(kept)) << app->Data().logs.GetPath(kept);

    app = &rig.Start();
    EXPECT_THAT(Listed(), UnorderedElementsAre(newFtp, oldMail, otherClient));
    EXPECT_FALSE(OnDisk(oldFtp));
}

TEST_F(LogDeletionTest, DeleteAllTakesEveryDateAndAnyOtherCountMustBePositive) {
    const LogId ahead = Log("10.0.0.1", SessionType::Ftp, -3);
    const std::vector<LogClient> clients = ListLogClients(Sessions(), app->Data().clients, app->Data().userNames);
    const std::vector<int32_t> ftp{2 * static_cast<int32_t>(SessionType::Ftp)};
    for (const int days : {0, -2}) EXPECT_THROW(DeleteLogs(Sessions(), {clients, {ftp}, days}), Error) << days;
    EXPECT_EQ(DeleteLogs(Sessions(), {clients, {ftp}, 1}).deleted, 0U);
    ASSERT_TRUE(OnDisk(ahead));
    EXPECT_EQ(DeleteLogs(Sessions(), {clients, {ftp}, kAllDays}).deleted, 1U);
    EXPECT_FALSE(OnDisk(ahead));
}

}  // namespace
}  // namespace ql
