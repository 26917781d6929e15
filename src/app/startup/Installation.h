// What every program of a home opens first: its folders, settings and trace log.
#pragma once

#include "core/Home.h"
#include "core/Settings.h"
#include "core/Trace.h"

namespace ql {

/// Status "Data saved": what the last run left.
enum class DataStatus { Unsaved = -1, Cleared = 0, Saved = 1 };

struct Installation {
    /// Throws Error.
    Installation(const Home& folders, std::string programName);

    std::optional<DataStatus> ReadDataStatus() const;
    void WriteDataStatus(DataStatus status);

    const Home home;
    CRegProfile settings;
    CTraceLog trace;
};

}  // namespace ql
