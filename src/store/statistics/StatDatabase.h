// The statistics database and the snapshot databases that the loader fills from the dump file's batches.
#pragma once

#include <set>

#include "platform/Database.h"
#include "store/statistics/DumpReader.h"

namespace ql {

inline constexpr std::string_view kStatDatabaseName = "StatDB.mdb";

/// What a frame brought. A frame whose time is stored already is not counted again.
struct FrameResult {
    bool counted = false;
    uint32_t time = 0;
    size_t rows = 0;
};

class StatDatabase {
public:
    /// Makes the tables that are missing. Throws DatabaseError.
    explicit StatDatabase(const Path& path, Database::Mode mode = Database::Mode::Create);

    /// In one transaction. Throws DatabaseError, and then nothing of the frame is stored.
    FrameResult LoadFrame(const DumpBatchView& frame);

    Database& Connection() { return m_database; }

private:
    void KeepNewestFrames(int32_t frames);

    Database m_database;
};

/// Growth is what a running total gained since the previous frame: its whole value when it fell or the counters were
/// reset; nothing when the sum of a table's small stations fell, since stations leave that sum as they grow.
double GrowthOf(double value, std::optional<double> previous, bool countersReset, int32_t id);

/// Writes the snapshot batch into a new database beside the target, and renames it into place. Throws Error.
void WriteSnapshotDatabase(const Path& target, const DumpBatchView& snapshot);

}  // namespace ql
