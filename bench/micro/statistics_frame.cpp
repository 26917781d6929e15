// A statistics frame of 50,000 stations: built from the tables, appended to the dump file and stored by the loader.
#include <chrono>
#include <cstdio>

#include "platform/support/TempFolder.h"
#include "store/statistics/StatDatabase.h"
#include "store/tables/StationTable.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    ql::TestHome home;
    ql::CMyNetwork network{home.settings};
    ql::CStationTable clients{ql::StationSide::Client, network, home.options, home.notices};
    for (uint32_t n = 0; n < 50'000; ++n) {
        const ql::Ipv4Address ip{10, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        clients.AddStation({.ip = ip,
                            .mac = {{2, 0, 0, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}},
                            .category = ql::SessionType::Http,
                            .amount = 5000.0 + n});
        clients.AddStation({.ip = ip, .mac = {}, .category = ql::SessionType::Smtp, .amount = 9000});
    }
    for (int round = 0; round < 2; ++round) {
        const auto start = Clock::now();
        ql::DumpBatch batch;
        batch.Add(ql::DumpType::Time, ql::FillTimeRecord(1000 + round, 12));
        clients.WriteFrame(batch, 1000 + round, false);
        const ql::File file = ql::File::Open(home.folder / "DumpDB.tmp", ql::File::Mode::OpenOrCreate);
        if (!file.WriteAt(file.Size(), batch.Bytes())) return 1;
        std::printf("frame %d: %zu records, %zu bytes, written in %.1f ms\n", round, batch.RecordCount(),
                    batch.Bytes().size(), Milliseconds(start));
    }
    const auto bytes = ql::ReadFile(home.folder / "DumpDB.tmp");
    const auto start = Clock::now();
    ql::StatDatabase database(home.folder / "StatDB.mdb");
    for (const ql::DumpBatchView& frame : ql::ParseDump(*bytes).batches) database.LoadFrame(frame);
    std::printf("two frames loaded in %.1f ms\n", Milliseconds(start));
}
