#include "store/lists/NewActivityList.h"

#include "core/Ascii.h"
#include "core/Options.h"
#include "core/strings/Store.h"
#include "platform/ByteWriter.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

NewActivityList::NewActivityList(const CStationTable& clients, const CStationTable& servers, const Options& options)
    : m_clients(clients), m_servers(servers), m_options(options) {}

void NewActivityList::OnNewStation(const notice::NewStation& activity) {
    const bool wanted = activity.isServer ? m_options.detectNewServer : m_options.detectNewClient;
    if (!wanted || !m_options.showNewActivityTab) return;

    // A name comes from the network, and must not forge a line.
    const std::string name = BlankControls((activity.isServer ? m_servers : m_clients).GetNameById(activity.station));
    const std::string line = Text(Str::NewActivityLine, FormatLocalTime(activity.time, "%a %b %e %H:%M:%S "),
                                  Text(activity.isServer ? Str::NewActivityServer : Str::NewActivityClient), name,
                                  GetProtocolName(activity.protocol));

    const std::lock_guard lock(m_mutex);
    if (m_lines.size() >= kMaxLines) {
        constexpr size_t kBatch = kMaxLines / 10;
        m_lines.erase(m_lines.begin(), m_lines.begin() + kBatch);
        m_revision.Restart();
    }
    m_lines.emplace_back(TrimRight(line, kLineEnd));
    m_revision.Next();
}

RevisionNumber NewActivityList::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

Changes<std::string> NewActivityList::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    auto changes = m_revision.Since<std::string>(seen);
    // Since the last restart, each revision is one line.
    const size_t count = changes.whole ? m_lines.size() : changes.revision - std::min(seen, changes.revision);
    changes.rows.assign(m_lines.end() - static_cast<ptrdiff_t>(count), m_lines.end());
    return changes;
}

ByteBuffer NewActivityList::Save() const {
    const std::lock_guard lock(m_mutex);
    ByteBuffer file;
    ByteWriter out(file);
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        out.Text(*line);
        out.Text(kLineEnd);
    }
    out.U8(0);
    return file;
}

bool NewActivityList::Load(ByteView file) {
    const std::string_view text = AsText(file);
    const std::vector<std::string_view> lines = Split(text.substr(0, text.find('\0')), kLineEnd);
    const std::lock_guard lock(m_mutex);
    m_lines.assign(lines.rbegin(), lines.rend());
    m_revision.Restart();
    return true;
}

void NewActivityList::Clear() {
    Load({});
}

}  // namespace ql
