#include "app/statistics/ChannelMessages.h"

namespace ql {
namespace {

/// Beyond this a line is no message of ours.
constexpr size_t kMaxLine = 8192;

}  // namespace

Path DumpChannelSocket(const Home& home) {
    return home.RuntimeFolder() / "DumpDB.sock";
}

std::vector<std::string> LineSplitter::Add(ByteView bytes) {
    std::vector<std::string> lines;
    m_pending += AsText(bytes);
    for (size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
        lines.push_back(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
    if (m_pending.size() > kMaxLine) m_pending.clear();
    return lines;
}

std::optional<SnapshotReply> ParseSnapshotReply(std::string_view line) {
    if (!line.starts_with(channel::kSnapshot)) return std::nullopt;
    line.remove_prefix(channel::kSnapshot.size());
    if (line.ends_with(channel::kDone)) return SnapshotReply{std::string(line.substr(0, line.size() - 5)), true};
    if (line.ends_with(channel::kFailed)) return SnapshotReply{std::string(line.substr(0, line.size() - 7)), false};
    return std::nullopt;
}

std::string SnapshotReplyLine(const std::string& path, bool done) {
    return std::string(channel::kSnapshot) + path + std::string(done ? channel::kDone : channel::kFailed) + "\n";
}

}  // namespace ql
