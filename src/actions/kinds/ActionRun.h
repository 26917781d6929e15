// Starts a program, or opens a document, and does not wait for it.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"
#include "platform/Error.h"
#include "platform/Process.h"

namespace ql {

class ActionRun final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Run, "Run a program", "ActionRun"};

    ActionRun() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const std::optional<std::string> path = alert.ExpandProgramPath(*program);
        if (!path) throw Error("captured text would choose the program " + *program);
        const bool document = *path == *program && IsDocument(*path);
        const ProgramCall call = document ? ProgramCall{"xdg-open", {std::filesystem::absolute(*path)}, {}}
                                          : ProgramCall{*path, alert.ExpandArguments(*arguments), {}};
        alert.Services().outbox.AddCall("a program", [call] { StartProgram(call); });
    }

    TextField program{
        *this,
        {.column = "RunAppName", .label = "Program", .type = FieldType::File, .required = true, .placeholders = true}};
    TextField arguments{*this,
                        {.column = "RunCommand",
                         .label = "Arguments",
                         .hint = "Separated by blanks; double quotes keep blanks",
                         .placeholders = true}};
    NumberField showCommand{*this, {.column = "RunCommandOption", .label = ""}};

private:
    static bool IsDocument(const Path& path) {
        std::error_code missing;
        const std::filesystem::file_status status = std::filesystem::status(path, missing);
        return is_regular_file(status) &&
               (status.permissions() & std::filesystem::perms::owner_exec) == std::filesystem::perms::none;
    }
};

}  // namespace ql
