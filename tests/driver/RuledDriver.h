// The fixture of the driver's tests: a few services and stations, and short ways to load events.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "driver/support/DriverRig.h"

namespace ql::test {

using namespace TcpFlag;

enum : int32_t { kWeb = 1, kMail, kDns };
enum : int32_t { kAnyone = 0, kAlice };

inline const std::string kPage = "HTTP/1.0 200 OK\r\n\r\nblocked";

inline void LoadServicesAndStations(CaptureDriver& driver) {
    driver.AddService({kWeb, IpProtocol::Tcp, {{80, 80}, {8080, 8088}}});
    driver.AddService({kMail, IpProtocol::Tcp, {{25, 25}}});
    driver.AddService({kDns, IpProtocol::Udp, {{53, 53}}});
    driver.AddNetObject({.id = kAnyone});
    driver.AddNetObject({.id = kAlice, .kind = DriverObjectKind::Address, .address = {10, 0, 0, 1}});
}

inline void AddEvent(CaptureDriver& driver, int32_t id, int32_t client, int32_t service, int32_t server = kAnyone) {
    driver.AddCaptureFilter({.id = EventFilterId(id), .clientId = client, .serverId = server, .serviceId = service});
    driver.SetFilterStates(std::array{FilterState{EventFilterId(id), true}});
}

inline void Activate(CaptureDriver& driver, int32_t id, BlockerKind kind, bool active = true) {
    driver.SetBlockerStates(std::array{BlockerState{id, kind, active}});
}

inline void AddConnectionBlocker(CaptureDriver& driver, const BlockFilterRecord& blocker) {
    AddEvent(driver, blocker.eventId, blocker.clientId, blocker.serviceId);
    driver.AddBlockFilter(blocker);
    Activate(driver, blocker.eventId, BlockerKind::Connection);
}

struct RuledDriver : testing::Test, DriverRig {
    RuledDriver() { LoadServicesAndStations(driver); }
    ~RuledDriver() override { Clock::Reset(); }

    /// One letter for each delivered record: to Parse, Statistics only, Client only; lower case when it reports a
    /// block.
    std::string Marks(const Frames& frames) {
        std::string marks;
        for (const KeptRecord& record : Feed(frames)) {
            const bool reports = record.match != kNoDriverMatch || record.netGameHit != NetGame::None;
            marks += (reports ? "psc" : "PSC")[record.clientOnly ? 2 : record.statisticsOnly ? 1 : 0];
        }
        return marks;
    }

    const Host alice = At("10.0.0.1", 40000);
    const Host bob = At("10.0.0.2", 40000);
    const Host web = At("198.51.100.7", 80);
    const Host mail = At("198.51.100.7", 25);
    const Host dns = At("198.51.100.7", 53);
};

}  // namespace ql::test
