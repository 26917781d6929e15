// Hands the session's log to the library of the archive data client.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "core/DllCaller.h"
#include "core/Settings.h"
#include "store/log/SessionLogFolder.h"

namespace ql {

class ActionArchiveLog final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::ArchiveLog, "Archive the log", "ActionArchiveLog"};
    static constexpr std::string_view kDataClientSection = "QZ3 Data client";

    ActionArchiveLog() : ActionType(kInfo) {}

    // `madeForAlert` is the log that was written for a blocked session in place of its own.
    void Archive(const Alert& alert, std::optional<LogId> madeForAlert) const {
        const bool hidden = alert.Packet().hiddenContent;
        const std::string path = madeForAlert ? alert.Tables().logs.GetPath(*madeForAlert).string() : alert.LogPath();
        const char* function = hidden || (!*withContent && !madeForAlert) ? "CopyLogNoContent" : "CopyLog";
        const std::string folder = alert.Services().settings.GetString(kDataClientSection, "INSTALL");
        if (folder.empty() || path.empty() ||
            alert.Services().libraries.Call(folder + "/libRARuz.so", function, {hidden ? "Hidden" : path}) ==
                CDllCaller::kNotCalled)
            alert.Failures().Write("Cannot archive a session log: %s of the data client in \"%s\" failed\r\n", function,
                                   folder);
    }

    FlagField withContent{*this, {.column = "ArchiveContent", .label = "Archive the content too"}, true};
};

}  // namespace ql
