// The cost of short session logs, and of the tables that are fed per frame and polled by windows.
// The logs go to the temporary folder, which TMPDIR chooses.
#include <cstdio>

#include "store/lists/ViolationList.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

namespace ql {
namespace {

template <class Step>
void Measure(const char* what, uint32_t count, Step step) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < count; ++i) step(i);
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    std::printf("%-32s %9u times %9.1f ms %12.3f us each\n", what, count, time.count(), time.count() * 1000 / count);
}

void MeasureLogs(TestHome& home) {
    SessionLogFolder logs(home.workspace.LogFolder(), CBlowfish(home.settings), home.notices);
    const ByteBuffer page(12'000, 'x');
    Measure("write a 12 KB log", 40'000, [&](uint32_t) {
        SessionFile file(logs);
        file.Create();
        file.AddValue(LogRecordType::TcpAddresses, SessionAddressBlock{});
        file.AddRecord(LogRecordType::ServerMessage, page);
    });
    Measure("reopen it and add an alert", 40'000, [&](uint32_t id) {
        SessionFile file(logs);
        file.OpenById(static_cast<LogId>(id), LogAccess::Append);
        file.SetIndexEntry(kAlertIndexSlot, file.GetSize());
        for (int record = 0; record < 20; ++record) file.AddValue(LogRecordType::AlertEventId, record);
    });
}

void MeasureTables(TestHome& home) {
    constexpr uint32_t kRows = 100'000;
    const CMyNetwork network(home.settings);
    CStationTable stations(StationSide::Client, network, home.options, home.notices);
    const auto address = [](uint32_t i) { return Ipv4Address::FromHostOrder(0x0A000000 + i % kRows); };
    Measure("count a frame, 100,000 stations", 5'000'000,
            [&](uint32_t i) { stations.AddStation({.ip = address(i), .category = SessionType::Other, .amount = 60}); });
    Measure("copy all stations", 5, [&](uint32_t) { stations.ChangesSince(0); });
    Measure("copy the changed stations", 5, [&](uint32_t) { stations.ChangesSince(stations.Revision() - 100); });
    Measure("save the stations", 5, [&](uint32_t) { stations.Save(); });

    CTextTable texts(TextTableKind::MiscTexts);
    Measure("intern a text", 1'000'000, [&](uint32_t i) { texts.GetId("/pages/page-" + std::to_string(i % kRows)); });

    ViolationList violations(home.options);
    Measure("merge a violation, 100,000 rows", 1'000'000, [&](uint32_t i) {
        SecViolRecord record;
        record.kind = ViolationKind::SynAttack;
        record.sourceIp = address(i);
        violations.OnNewViolation(record);
    });
    Measure("copy all violations", 5, [&](uint32_t) { violations.ChangesSince(0); });
}

}  // namespace
}  // namespace ql

int main() {
    ql::TestHome home;
    ql::MeasureLogs(home);
    ql::MeasureTables(home);
}
