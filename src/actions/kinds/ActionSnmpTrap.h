// Sends an SNMP trap.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionSnmpTrap final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::SnmpTrap, "Send an SNMP trap", "ActionSNMPTrap", true};

    ActionSnmpTrap() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override { alert.Services().outbox.AddTrap({*host, alert.Expand(*text)}); }

    TextField host{
        *this, {.column = "SNMPHost", .label = "Management station", .hint = "host or host:port", .required = true}};
    TextField text{*this, {.column = "SNMPText", .label = "Text", .placeholders = true}};
};

}  // namespace ql
