// Pops a message up on Windows workstations.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionNTMessage final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::NtMessage, "Send a workstation message", "ActionNTMessage", true};

    ActionNTMessage() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const std::string text = alert.ExpandWrapped(*message);
        for (const std::string& configured : *targets) {
            const std::string target = alert.Expand(configured);
            if (text.empty() || !IsHostName(target))
                alert.Failures().Report("Invalid action parameters for Send NT message action\n");
            else
                alert.Services().outbox.AddStationMessage({target, text, configured, *message});
        }
    }

    ListField targets{*this,
                      {.column = "NTMsgTarget",
                       .label = "Workstations",
                       .hint = "One name or address a line",
                       .required = true,
                       .placeholders = true}};
    TextField message{*this,
                      {.column = "NTMsgMessage",
                       .label = "Message",
                       .type = FieldType::Paragraph,
                       .required = true,
                       .placeholders = true}};
};

}  // namespace ql
