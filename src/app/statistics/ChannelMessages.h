// The lines that the program and its statistics loader exchange on the home's socket.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Home.h"
#include "platform/Bytes.h"

namespace ql {

namespace channel {
inline constexpr std::string_view kData = "data";  ///< records were appended
inline constexpr std::string_view kStop = "stop";  ///< load what is there, then end
inline constexpr std::string_view kSnapshot = "snapshot ";
inline constexpr std::string_view kDone = " done";
inline constexpr std::string_view kFailed = " failed";
inline constexpr std::string_view kFailure = "failure ";  ///< a batch that could not be loaded, with the reason
}  // namespace channel

Path DumpChannelSocket(const Home& home);
/// The dump file of a workspace's statistics folder.
inline constexpr std::string_view kDumpFileName = "DumpDB.tmp";

/// Collects what arrives into whole lines.
class LineSplitter {
public:
    std::vector<std::string> Add(ByteView bytes);

private:
    std::string m_pending;
};

struct SnapshotReply {
    std::string path;
    bool done = false;
};
std::optional<SnapshotReply> ParseSnapshotReply(std::string_view line);
std::string SnapshotReplyLine(const std::string& path, bool done);

}  // namespace ql
