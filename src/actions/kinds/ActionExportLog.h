// Has the export thread copy the finished log into a folder.
#pragma once

#include "actions/ActionType.h"

namespace ql {

class ActionExportLog final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::ExportLog, "Export the log file", "ActionExportLogFile"};

    ActionExportLog() : ActionType(kInfo) {}

    TextField folder{*this, {.column = "ExportFolder", .label = "Folder", .type = FieldType::Folder, .required = true}};
};

}  // namespace ql
