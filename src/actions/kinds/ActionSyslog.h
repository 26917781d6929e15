// Sends a datagram to a syslog server.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionSyslog final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Syslog, "Send to a syslog server", "ActionSyslog", true};
    static constexpr int64_t kUnset = 255;
    static constexpr int64_t kNotice = 5;
    static constexpr int64_t kUser = 8;  // facilities are stored already shifted
    static constexpr Choice kPriorities[] = {
        {kUnset, "Default (notice)"}, {0, "Emergency"},   {1, "Alert"}, {2, "Critical"}, {3, "Error"}, {4, "Warning"},
        {kNotice, "Notice"},          {6, "Information"}, {7, "Debug"}};
    static constexpr Choice kFacilities[] = {{kUnset, "Default (user)"},
                                             {0, "kern"},
                                             {kUser, "user"},
                                             {16, "mail"},
                                             {24, "daemon"},
                                             {32, "auth"},
                                             {40, "syslog"},
                                             {48, "lpr"},
                                             {56, "news"},
                                             {64, "uucp"},
                                             {72, "cron"},
                                             {80, "authpriv"},
                                             {88, "ftp"},
                                             {128, "local0"},
                                             {136, "local1"},
                                             {144, "local2"},
                                             {152, "local3"},
                                             {160, "local4"},
                                             {168, "local5"},
                                             {176, "local6"},
                                             {184, "local7"}};

    ActionSyslog() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const int64_t code = (*facility == kUnset ? kUser : *facility) | (*priority == kUnset ? kNotice : *priority);
        alert.Services().outbox.AddSyslog({.host = *host,
                                           .code = static_cast<uint8_t>(code),
                                           .time = alert.Packet().startTime,
                                           .text = alert.ExpandWrapped(*message)});
    }

    TextField host{*this, {.column = "SyslogHost", .label = "Server", .hint = "host or host:port", .required = true}};
    TextField message{*this, {.column = "SyslogMessage", .label = "Message", .placeholders = true}};
    NumberField priority{*this, {.column = "SyslogPriority", .label = "Priority", .choices = kPriorities}, kUnset};
    NumberField facility{*this, {.column = "SyslogFacility", .label = "Facility", .choices = kFacilities}, kUnset};
};

}  // namespace ql
