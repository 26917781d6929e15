// How long each dialog takes from its command until it is shown and answers, in a workspace of 100,000 stations,
// sessions, URLs and mail addresses. The figures depend on the machine, so this runs only when asked:
// dialogs_tests --gtest_also_run_disabled_tests --gtest_filter='*OpenTime*'
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

#include "controls/support/AppFixture.h"
#include "dialogs/CustomizeUrlListDlg.h"
#include "dialogs/DeleteLogsSheet.h"
#include "dialogs/EmailNotifyDlg.h"
#include "dialogs/ExpressDefBlockDlg.h"
#include "dialogs/ExpressDefRuleDlg.h"
#include "dialogs/LoginDlg.h"
#include "dialogs/NTAccountDlg.h"
#include "dialogs/OptionDialogs.h"
#include "dialogs/StationDialogs.h"
#include "dialogs/UrlCategoryDlgs.h"
#include "dialogs/VirusListWnd.h"
#include "rules/db/RulesFile.h"

namespace ql::test {
namespace {

constexpr uint32_t kCount = 100'000;
constexpr qint64 kLongestOpenMs = 200;

Ipv4Address AddressOf(uint32_t number) {
    return Ipv4Address::FromHostOrder(0x0A010000 + number);
}

MacAddress MacOf(uint32_t number) {
    return MacAddress{{0x02, 0, static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
                       static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)}};
}

/// Notes when the first window shows, and when its event loop first turns after that.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(QElapsedTimer& timer) : m_timer(timer) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

    qint64 shown = -1;
    qint64 answering = -1;

private:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (shown < 0 && event->type() == QEvent::Show && widget && widget->isWindow() && !widget->inherits("QMenu") &&
            widget->objectName() != "progress") {
            shown = m_timer.elapsed();
            QTimer::singleShot(0, this, [this] { answering = m_timer.elapsed(); });
        }
        return false;
    }

    QElapsedTimer& m_timer;
};

struct DialogCase {
    const char* name;
    /// Of the window that the command must open.
    QString title;
    /// Gives the command; its dialog is answered by `close`, which waits for whatever the dialog fills later.
    std::function<void()> command;
    std::function<void(QDialog&)> close = [](QDialog& dialog) { dialog.reject(); };
};

class DISABLED_OpenTime : public AppFixture {
protected:
    DISABLED_OpenTime() {
        FillStations();
        FillSessions();
        FillUrls();
        FillMailAddresses();
        FillVirusNames();
        app.GetOptions().emailNotification = true;
    }

    void FillStations() {
        for (uint32_t number = 0; number < kCount; ++number) {
            m_clients.push_back(app.Data().clients.AddStation({.ip = AddressOf(number), .mac = MacOf(number)}));
            m_servers.push_back(app.Data().servers.AddStation({.ip = AddressOf(kCount + number)}));
        }
        for (uint32_t router = 0; router < 150; ++router) {
            app.Data().clients.AddRouter(MacOf(3 * kCount + router), AddressOf(3 * kCount + router), false);
        }
    }

    /// One FTP session of each client.
    void FillSessions() {
        CTreeMDB& sessions = app.Data().trees.Sessions();
        for (uint32_t number = 0; number < kCount; ++number) {
            sessions.InsertRecord({.sessionType = SessionType::Ftp,
                                   .client = m_clients[number],
                                   .server = m_servers[number],
                                   .startTime = static_cast<int32_t>(1'700'000'000 + number),
                                   .eventId = kFirstEvent,
                                   .lastTime = static_cast<int32_t>(1'700'000'001 + number)},
                                  TreeFlag::kEnded);
        }
    }

    void FillUrls() {
        const std::unique_ptr<Database> database = app.GetEngine().rules.GetFile().Open();
        Transaction transaction(*database);
        for (uint32_t i = 0; i < kCount; ++i) {
            const int64_t id = database->Insert(
                "INSERT INTO URLs (Site, Path, Category1, Category2, DefaultCategory1, DefaultCategory2, UserDefined) "
                "VALUES (?, '/', 512, 0, 0, 0, 1)",
                {Format("site%06d.example", i)});
            database->Execute("INSERT INTO UrlIpAddresses (UrlId, Byte1, Byte2, Byte3, Byte4) VALUES (?, 10, 0, 0, 1)",
                              {id});
        }
        transaction.Commit();
        CUrlDB(*database).FileUserUrls(app.GetEngine().contentEngines);
    }

    void FillMailAddresses() {
        for (uint32_t i = 0; i < kCount; ++i) app.Data().mailAddresses.AddAddress(Format("user%06d@example.org", i));
    }

    void FillVirusNames() {
        std::string names;
        for (uint32_t i = 0; i < kCount; ++i) {
            names += Format("Listed.Virus.%06d:0:*:%s\n", i, ToHex(AsBytes(Format("L%06d", i))));
        }
        WriteText(m_signatures.Get() / "many.ndb", names);
        app.Settings().WriteString("ContentLists", "VirusSignatures", m_signatures.Get().string());
    }

    /// The station in the middle of the table, and its counterpart.
    StationId Client() const { return m_clients[kCount / 2]; }
    StationId Server() const { return m_servers[kCount / 2]; }

    void Measure(const DialogCase& row) {
        QElapsedTimer timer;
        const ShowWatch watch(timer);
        qint64 closedAt = -1;
        dialogs.Expect([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), row.title) << row.name;
            Screenshot(dialog, "open-time-" + QString(row.name).toLower().replace(QRegularExpression("[^a-z]+"), "-"));
            row.close(dialog);
            closedAt = timer.elapsed();
        });
        timer.start();
        row.command();
        ASSERT_TRUE(dialogs.AllAnswered()) << row.name;
        std::printf("%-48s shown %4lld ms, answering %4lld ms, answered and closed %5lld ms\n", row.name, watch.shown,
                    watch.answering, closedAt);
        EXPECT_GE(watch.answering, 0) << row.name;
        EXPECT_LT(watch.answering, kLongestOpenMs) << row.name;
    }

    static constexpr EventId kFirstEvent = 6;

    std::vector<StationId> m_clients;
    std::vector<StationId> m_servers;
    TempFolder m_signatures;
};

TEST_F(DISABLED_OpenTime, EveryDialogOpensWithin200Milliseconds) {
    CRegProfile& settings = app.Settings();
    settings.WriteInt("Options", "ShowEntryWarning", 1);
    UserViewChanges changes;
    const StationInfo client = *app.Data().clients.GetStation(Client());
    const UrlRecord url{.scheme = app.Data().miscTexts.GetId("http://"),
                        .host = static_cast<int32_t>(app.Data().miscTexts.GetId("site050000.example")),
                        .path = app.Data().miscTexts.GetId("/"),
                        .port = 80};
    const BlockSubject session{.event = kFirstEvent,
                               .client = Client(),
                               .server = Server(),
                               .type = SessionType::Ftp,
                               .service = SessionType::Ftp};
    const StationId site = app.Data().servers.AddStation({.name = "www.site050000.example"});
    const auto waitForList = [](QDialog& dialog) {
        ASSERT_TRUE(WaitFor([&] { return static_cast<CCustomizeUrlListDlg&>(dialog).IsLoaded(); }));
        dialog.reject();
    };

    const std::vector<DialogCase> cases{
        {"NT Account", "NT Account", [&] { RunNTAccountDlg(app, nullptr); }},
        {"Change MAC Address", "Change MAC Address",
         [&] { RunChangeMacAddress(app, client.ip, client.mac, {}, nullptr); }},
        {"Set Station Nickname", "Set Station Nickname",
         [&] { RunSetNickname(app, StationSide::Client, Client(), nullptr); }},
        {"Check Router", "Check Router", [&] { RunCheckRouter(app, nullptr); }},
        {"Define Rule", "Define Rule",
         [&] {
             CExpressDefRuleDlg(app, ServiceRuleMode::Log, SessionType::Ftp, "FTP",
                                RuleSide{StationChoice(Client()), client.name},
                                RuleSide{StationChoice(Server()), "server"}, nullptr)
                 .exec();
         }},
        {"Define Blocker", "Define Blocker for Event", [&] { RunDefineBlocker(app, session, nullptr); }},
        {"Define Proxy Blocker", "Block access via proxy server",
         [&] {
             RunDefineBlocker(
                 app, {.event = kFirstEvent, .client = Client(), .server = site, .type = SessionType::Http}, nullptr);
         }},
        {"Define URL Categories", "Define URL Categories",
         [&] {
             RunDefineUrlCategories(app, SubjectOfUrl(url, true, Server(), app.Data().servers, app.Data().miscTexts),
                                    nullptr);
         }},
        {"Define URL Blocker by Categories", "Block URL by Category",
         [&] { RunDefineUrlBlocker(app, kFirstEvent, Client(), url, true, nullptr); }},
        {"Customize Categorized URL List, shown", "Customize Categorized URL List",
         [&] { RunCustomizeUrlList(app, nullptr); }},
        {"Customize Categorized URL List, filled", "Customize Categorized URL List",
         [&] { RunCustomizeUrlList(app, nullptr); }, waitForList},
        {"Delete Log Files", "Delete log files older than 10 days", [&] { RunDeleteLogFiles(app, nullptr); }},
        {"Email Viruses & Active Content Detection Rules", "Email Viruses & Active Content Detection Rules",
         [&] {
             RunActiveContentRulesDlg(
                 app, [](QWidget*, int) {}, nullptr);
         }},
        {"UserID/Client View Options", "UserID/Client Options", [&] { RunUserIdOptionsDlg(app, nullptr, changes); }},
        {"Send Email Notification", "Send Email Notification", [&] { RunEmailNotify(app, nullptr); }},
        {"Start-up warning", "", [&] { ShowEntryWarning(settings, nullptr); }},
    };
    for (const DialogCase& row : cases) Measure(row);

    // The virus list is a window of its own that shows once its first names have come.
    QWidget owner;
    QElapsedTimer timer;
    const ShowWatch watch(timer);
    timer.start();
    RunVirusList(app, &owner);
    ASSERT_TRUE(WaitFor([&] { return watch.answering >= 0; }));
    auto* list = owner.findChild<CVirusHelpWnd*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitFor([&] { return list->Model().rowCount() >= static_cast<int>(kCount); }, 60s));
    std::printf("%-48s shown %4lld ms, answering %4lld ms, all %u names in %5lld ms\n", "Virus List", watch.shown,
                watch.answering, kCount, timer.elapsed());
    EXPECT_LT(watch.answering, kLongestOpenMs);
}

}  // namespace
}  // namespace ql::test
