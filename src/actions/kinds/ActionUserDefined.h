// Calls a function of a library that the user supplies, once the session has ended.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "core/DllCaller.h"

namespace ql {

class ActionUserDefined final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::UserDefined, "Call a library function", "ActionUserDefined"};

    ActionUserDefined() : ActionType(kInfo) {}

    void CallDll(const Alert& alert) const {
        std::vector<std::string> arguments = CDllCaller::SplitArguments(*parameters);
        for (std::string& argument : arguments) argument = alert.Expand(argument);
        if (alert.Services().libraries.Call(*library, *function, std::move(arguments)) == CDllCaller::kNotCalled)
            alert.Failures().Write("Cannot call %s in %s\r\n", *function, *library);
    }

    TextField library{*this, {.column = "UserDll", .label = "Library", .type = FieldType::File, .required = true}};
    TextField function{*this,
                       {.column = "UserFunction",
                        .label = "Function",
                        .hint = "extern \"C\" int function(char** arguments)",
                        .required = true}};
    TextField parameters{*this,
                         {.column = "UserParams",
                          .label = "Arguments",
                          .type = FieldType::Paragraph,
                          .hint = "One a line",
                          .placeholders = true}};
};

}  // namespace ql
