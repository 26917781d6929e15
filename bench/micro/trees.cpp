// Files a million sessions in a session tree, and runs scans and floods through the activity tree. With
// "--write FILE" it only files the sessions over 50,000 stations a side and saves the tree to FILE; with "--map FILE"
// it only loads such a file.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>

#include "core/Format.h"
#include "platform/support/Resident.h"
#include "store/activity/StatTree.h"
#include "store/tree/TreeMDB.h"

namespace ql {
namespace {

constexpr int32_t kSessions = 1'000'000;
constexpr int32_t kStep = 100'000;

template <class Work>
double Milliseconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

constexpr int32_t kManyStations = 50'000;

/// Prints the time of each step of filing.
void FillStore(CTreeMDB& store, int32_t stations) {
    std::mt19937 random(1);
    for (int32_t first = 0; first < kSessions; first += kStep) {
        for (int32_t session = first; session < first + kStep; ++session) {
            const EventRecord record{.sessionType = SessionType::Ftp,
                                     .client = static_cast<StationId>(random() % stations),
                                     .server = static_cast<StationId>(random() % stations),
                                     .startTime = session / 100,
                                     .eventId = 7,
                                     .logId = session};
            store.QueueSession(record, 0);
            store.QueueSession(record, TreeFlag::kEnded);
        }
        std::printf(" %.0f", Milliseconds([&] { store.Flush(); }));
    }
}

/// Prints what mapping the saved tree costs, and what reading all of it costs then.
int MapTree(const Path& path) {
    CTreeMDB store(TreeKind::Sessions);
    const size_t before = ResidentMegabytes();
    const double mapped = Milliseconds([&] { store.LoadFile(path); });
    const size_t loaded = ResidentMegabytes();
    const double walk = Milliseconds([&] { store.ListLeaves(kRootNode, 0); });
    std::printf(
        "  mapped from the file in %.0f ms, %zu MB more resident; then listing all leaves %.0f ms, %zu MB more\n",
        mapped, loaded - before, walk, ResidentMegabytes() - before);
    return 0;
}

void FileSessions(int32_t stations) {
    malloc_trim(0);
    CTreeMDB store(TreeKind::Sessions);
    std::printf("%d sessions, %d station(s) a side; ms per %d:", kSessions, stations, kStep);
    FillStore(store, stations);
    std::printf("\n  %zu nodes, %zu MB resident", store.NodeCount(), ResidentMegabytes());

    ByteBuffer file;
    const double list = Milliseconds([&] { store.ListLeaves(kRootNode, 0); });
    double longestRead = 0;
    std::jthread reader([&](const std::stop_token& stop) {
        while (SleepFor(1ms, stop)) longestRead = std::max(longestRead, Milliseconds([&] { store.LeafCount(); }));
    });
    const double save = Milliseconds([&] { file = store.Save(); });
    reader = {};
    store.Clear();
    const double load = Milliseconds([&] { store.Load(file); });
    std::printf(
        "; listing all leaves %.0f ms; %zu MB copied for saving in %.0f ms (a reader waited %.0f ms), loaded in %.0f "
        "ms\n",
        list, file.size() >> 20, save, longestRead, load);

    // From a file the nodes are mapped, and only read as they are used.
    const Path saved = std::filesystem::temp_directory_path() / Format("bench_trees-%d", getpid());
    SaveAtomically(saved, file);
    file = {};
    store.Clear();
    malloc_trim(0);
    MapTree(saved);
    std::filesystem::remove(saved);
}

int WriteTree(const char* path) {
    CTreeMDB store(TreeKind::Sessions);
    std::printf("%d sessions, %d stations a side; ms per %d:", kSessions, kManyStations, kStep);
    FillStore(store, kManyStations);
    SaveAtomically(path, store.Save());
    std::printf("\n  %zu nodes saved in %s\n", store.NodeCount(), path);
    return 0;
}

void CountActivity(const char* name, uint32_t sources, uint32_t ports) {
    constexpr uint32_t kRecords = 2'000'000;
    CStatTree tree;
    const double time = Milliseconds([&] {
        for (uint32_t n = 0; n < kRecords; ++n) {
            const ActivityRecord record{.client = {.address = Ipv4Address::FromHostOrder(n % sources)},
                                        .server = {.address = {10, 0, 0, 1}},
                                        .serverPort = static_cast<uint16_t>(n % ports),
                                        .protocol = IpProtocol::Tcp,
                                        .mark = SessionMark::Opening};
            tree.Enqueue(record, WhenFull::Wait);
        }
        tree.Flush();
    });
    std::printf("%s: %.0f ns a record, %zu rows\n", name, time * 1e6 / kRecords, tree.GetRows().size());
}

}  // namespace
}  // namespace ql

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--write") return ql::WriteTree(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--map") return ql::MapTree(argv[2]);
    ql::FileSessions(1);
    ql::FileSessions(ql::kManyStations);
    ql::CountActivity("100 busy clients", 100, 1);
    ql::CountActivity("a scan of every port", 1, 65'535);
    ql::CountActivity("a flood from forged sources", UINT32_MAX, 1);
}
