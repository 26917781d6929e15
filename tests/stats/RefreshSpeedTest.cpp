// Prints what a refresh, with its painting, costs. Run it with --gtest_also_run_disabled_tests.
#include <QElapsedTimer>
#include <QHeaderView>

#include "controls/support/AppFixture.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "stats/traffic/StatTreeView.h"
#include "stats/traffic/StatView.h"

namespace ql::test {
namespace {

constexpr uint32_t kRows = 100'000;
constexpr uint32_t kChangesPerRefresh = 10'000;

Ipv4Address Forged(uint32_t number) {
    return Ipv4Address::FromHostOrder(0x0A010001 + number * 2 - number % 128);
}

class DISABLED_RefreshSpeed : public AppFixture {
protected:
    /// `flood` makes the row of a number, or changes it.
    static void Measure(LiveListBase& list, std::initializer_list<int> columns,
                        const std::function<void(uint32_t)>& flood) {
        const auto milliseconds = [&](const std::function<void()>& work) {
            QElapsedTimer timer;
            timer.start();
            work();
            list.grab();
            return timer.elapsed();
        };
        list.window()->resize(1200, 400);
        Present(*list.window());
        uint32_t rows = 0;
        while (rows < kRows) flood(rows++);
        std::printf("first fill: %lld ms\n", milliseconds([&] { list.Refresh(); }));
        list.setCurrentIndex(list.model()->index(5, 0));

        for (const int column : columns) {
            std::printf("column %d: sort %lld ms, refreshes", column,
                        milliseconds([&] { emit list.header()->sectionClicked(column); }));
            for (uint32_t round = 0; round < 5; ++round) {
                for (uint32_t i = 0; i < kChangesPerRefresh; ++i)
                    flood(i % 10 == 0 ? rows++ : (i * 7919 + round) % rows);
                std::printf(" %lld", milliseconds([&] { list.Refresh(); }));
            }
            std::printf(" ms, %d rows\n", list.model()->rowCount());
        }
    }
};

TEST_F(DISABLED_RefreshSpeed, Stations) {
    CStatView view(app, CStatView::Kind::Clients);
    Measure(view, {0, 1}, [&](uint32_t number) {
        app.Data().clients.AddStation(
            {.ip = Forged(number), .mac = At("10.0.0.1").mac, .amount = 60.0 + number % 1400});
    });
}

TEST_F(DISABLED_RefreshSpeed, RecentActivity) {
    CStatTreeView view(app);
    Measure(view, {0, 4}, [&](uint32_t number) {
        CStatTree& tree = app.Data().recentActivity;
        tree.Enqueue({.client = {.address = Forged(number / 4)},
                      .server = {.address = Forged(0)},
                      .clientPort = static_cast<uint16_t>(number),
                      .serverPort = 9000,
                      .protocol = IpProtocol::Udp,
                      .bytes = 60 + number % 1400});
        tree.Flush();
    });
}

TEST_F(DISABLED_RefreshSpeed, Violations) {
    CSecViolView view(app, nullptr);
    app.Data().violations.SetAlertRaiser([](const SecViolRecord&) {});
    uint32_t reports = 0;
    Measure(view.List(), {2, 3}, [&](uint32_t number) {
        SecViolRecord record;
        record.kind = ViolationKind::SynAttack;
        record.sourceIp = Forged(number);
        record.lastTime = 1'700'000'000 + reports++ / kChangesPerRefresh;
        app.Data().violations.OnNewViolation(record);
    });
}

TEST_F(DISABLED_RefreshSpeed, Alerts) {
    CAlertView view(app, nullptr);
    AlertId last = 0;
    Measure(view.List(), {1, 2}, [&](uint32_t number) {
        if (number >= last) last = app.Data().alerts.AddAlert({AlertSource::System, 0, "Action", "A message"});
    });
}

}  // namespace
}  // namespace ql::test
