// Exports each alert that crosses the boundary of the local network as a pair of Telemate records.
#pragma once

#include <cerrno>

#include "actions/export/ExportFormats.h"
#include "actions/export/RotatingExport.h"

namespace ql {

class ActionTelemate final : public RotatingExport {
public:
    static constexpr KindInfo kInfo{ActionKind::Telemate, "Export to Telemate"};

    ActionTelemate() : RotatingExport(kInfo, {"Telemate", "Rn", "Tm", &Options::telemate}) {}

private:
    std::string FormatEntry(const Alert& alert) const override { return FormatTelemateRecords(alert); }

    std::string DescribeWriteFailure(const Path& temporary) const override {
        return Format("Cannot write SessionData to  %s for Telemate export, error %d\n", temporary, errno);
    }
};

}  // namespace ql
