// The statistics loader: takes the batches that the program appends to the dump file, fills the statistics database
// and the snapshot databases from them, and empties the file once they are stored.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/Home.h"
#include "store/statistics/StatDatabase.h"

namespace ql {

struct LoaderArguments {
    bool underAccount = false;
    int parent = 0;
    Path workspace;
};

/// "0" or "s" joined to the parent's process id, then the workspace folder.
std::optional<LoaderArguments> ParseLoaderArguments(std::span<char*> arguments);
std::vector<std::string> LoaderArgumentsOf(bool underAccount, int parent, const Path& workspace);

struct DrainResult {
    size_t frames = 0;        ///< counted now
    size_t repeated = 0;      ///< frames that the database held already
    size_t snapshots = 0;     ///< written
    size_t failures = 0;      ///< batches that could not be stored, and were dropped
    bool retryLater = false;  ///< the database was busy: what was not stored stays in the file
};

class StatLoader {
public:
    /// Each line goes to the program; it names a snapshot that is done or failed, or a batch that was dropped.
    using Reporter = std::function<void(const std::string& line)>;

    StatLoader(const Path& workspace, Reporter report);

    /// Loads every whole batch of the dump file, and cuts what is stored, or can never be, off its front.
    DrainResult Drain();

private:
    enum class Outcome { Stored, Repeated, Dropped, Busy };

    Outcome LoadFrame(const DumpBatchView& frame);
    Outcome LoadSnapshot(const DumpBatchView& snapshot, DrainResult& result);
    StatDatabase& Statistics();
    /// What it says of the file.
    std::string SetDamagedDatabaseAside(const std::string& reason);
    void CutFront(size_t bytes) const;
    void Fail(const std::string& what);

    const Path m_folder;
    const Path m_dumpFile;
    const Path m_statFile;
    Reporter m_report;
    std::optional<StatDatabase> m_statistics;
};

/// The loader's life: it serves the program's socket until told to stop, the socket closes or the parent ends, and
/// loads what is left before it ends.
int RunLoader(const Home& home, std::span<char*> arguments);

}  // namespace ql
