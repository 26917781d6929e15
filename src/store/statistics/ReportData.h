// What the reports show, read from a snapshot database and from the statistics database. Neither is changed: both
// are opened read-only, since the loader may be writing the statistics database meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/File.h"

namespace ql {

enum class UsageBy { Protocol, Client, Server, User };

/// The growth of one protocol, station or user in each frame.
struct UsageSeries {
    std::string name;
    std::vector<double> growth;  ///< one value per frame, in the order of the frames
    double total = 0;
};

struct UsageReport {
    std::vector<uint32_t> frames;     ///< frame times, oldest first
    std::vector<UsageSeries> series;  ///< largest total first
};

/// Traffic by protocol counts the client side only, so that no byte is counted twice.
UsageReport ReadUsageOverTime(const Path& statistics, UsageBy by);

struct BlockedRow {
    uint32_t time = 0;
    std::string client, server, event, url, user;
};

struct SessionRow {
    uint32_t start = 0, last = 0;
    std::string protocol, client, server, user, text, event;
};

struct ViolationText {
    uint32_t first = 0, last = 0;
    std::string kind, comment;
};

/// Oldest first. Each throws DatabaseError when the file is no snapshot.
std::vector<BlockedRow> ReadBlockedEvents(const Path& snapshot);
std::vector<SessionRow> ReadSessions(const Path& snapshot);
std::vector<ViolationText> ReadViolations(const Path& snapshot);

/// How the reports write a time: local time, "Dec 29 2026 14:05:09".
std::string ReportTime(uint32_t time);

}  // namespace ql
