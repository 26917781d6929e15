// Appends a line to a text file.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace ql {

class ActionAppendFile final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::AppendFile, "Append to a file", "ActionAppendFile"};

    ActionAppendFile() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const File target = File::Open(*file, File::Mode::Append);
        if (!target || !target.Write(AsBytes(alert.Expand(*text) + "\r\n"))) throw FileError("append to", *file);
    }

    TextField file{*this, {.column = "AppendFile", .label = "File", .type = FieldType::File, .required = true}};
    TextField text{*this,
                   {.column = "AppendText", .label = "Text", .type = FieldType::Paragraph, .placeholders = true}};
};

}  // namespace ql
