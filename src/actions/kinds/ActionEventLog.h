// Writes to this machine's system log.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"
#include "platform/SystemLog.h"

namespace ql {

class ActionEventLog final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::EventLog, "Write to the system log", "ActionEventLog"};

    ActionEventLog() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        alert.Services().outbox.AddCall("the system log",
                                        [entry = alert.ExpandWrapped(*text)] { WriteSystemLog("Quenderlane", entry); });
    }

    TextField text{*this, {.column = "EventText", .label = "Text", .required = true, .placeholders = true}};
};

}  // namespace ql
