// One line for each station that is seen to use a protocol for the first time.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/Notices.h"
#include "core/SavedTable.h"
#include "store/Changes.h"

namespace ql {

class CStationTable;
class Options;

/// Locks itself. Lines have no line end and are handed out oldest first; the file and the pane show the newest first.
class NewActivityList final : public SavedTable {
public:
    /// Beyond this, forged sources push the oldest lines out.
    static constexpr size_t kMaxLines = 250'000;

    NewActivityList(const CStationTable& clients, const CStationTable& servers, const Options& options);

    /// Adds a line when the options ask for it.
    void OnNewStation(const notice::NewStation& activity);

    RevisionNumber Revision() const;
    Changes<std::string> ChangesSince(RevisionNumber seen) const;

    std::string_view FileName() const override { return "NewAct.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    const CStationTable& m_clients;
    const CStationTable& m_servers;
    const Options& m_options;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    RevisionCounter m_revision;
};

}  // namespace ql
