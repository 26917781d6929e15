// Exports each alert as a line of the WebTrends Enhanced Log Format.
#pragma once

#include "actions/export/ExportFormats.h"
#include "actions/export/RotatingExport.h"

namespace ql {

class ActionWebTrends final : public RotatingExport {
public:
    static constexpr KindInfo kInfo{ActionKind::WebTrends, "Export to WebTrends"};

    ActionWebTrends() : RotatingExport(kInfo, {"WebTrend", "WT", "WT", &Options::webTrends}) {}

private:
    std::string FormatEntry(const Alert& alert) const override { return FormatWebTrendsLine(alert); }

    std::string DescribeWriteFailure(const Path& temporary) const override {
        return Format("Error writing temporary file %s for WebTrend export\n", temporary);
    }
};

}  // namespace ql
