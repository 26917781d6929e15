// Adds a line to the alert list.
#pragma once

#include "actions/Action.h"
#include "actions/Alert.h"
#include "store/lists/AlertList.h"

namespace ql {

class ActionMessage final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Message, "Show an alert", "ActionAlertMessage"};

    ActionMessage() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const ActionPacket& packet = alert.Packet();
        alert.Services().alerts.AddAlert({.source = SourceOf(packet.alertClass),
                                          .eventId = packet.HasEvent() ? packet.eventId : 0,
                                          .actionName = packet.action->Name(),
                                          .message = alert.ExpandWrapped(*message)});
    }

    TextField message{*this,
                      {.column = "Message", .label = "Message", .type = FieldType::Paragraph, .placeholders = true}};

private:
    static AlertSource SourceOf(AlertClass alertClass) {
        if (alertClass == AlertClass::Event) return AlertSource::RuleEvent;
        return alertClass == AlertClass::System ? AlertSource::System : AlertSource::SuspiciousActivity;
    }
};

}  // namespace ql
