// Prints what a refresh, with its painting, costs. Run it with --gtest_also_run_disabled_tests.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QVBoxLayout>

#include "controls/support/AppFixture.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "stats/graphs/StatGraph.h"
#include "stats/traffic/StatTreeView.h"
#include "stats/traffic/StatView.h"
#include "views/content/TextView.h"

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

/// The top stations over time, as the costliest graph, beside the list that it ranks.
TEST_F(DISABLED_RefreshSpeed, StationsWithAGraph) {
    QWidget window;
    CTextView content(app, frame);
    CStatGraph graph(app, content);
    CStatView view(app, CStatView::Kind::Clients, &graph);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(&content);
    column->addWidget(&view);
    const auto flood = [&](uint32_t number) {
        app.Data().clients.AddStation({.ip = Forged(number),
                                       .mac = At("10.0.0.1").mac,
                                       .category = SessionType::Http,
                                       .amount = 60.0 + number % 1400});
    };
    flood(0);
    Present(window);
    view.Refresh();
    ASSERT_TRUE(ChooseFromContextMenu(view, "Top 5 Stations - Total Traffic"));
    Measure(view, {1}, flood);

    QElapsedTimer timer;
    timer.start();
    constexpr int kSamples = 120;
    for (int second = 0; second < kSamples; ++second) {
        for (uint32_t i = 0; i < 1000; ++i) flood(i * 7919 % kRows);
        graph.Sample(false);
        graph.grab();
    }
    std::printf("graph: %.2f ms a sample, drawing included\n", static_cast<double>(timer.elapsed()) / kSamples);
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
