// Adds an entry to an access list of a router.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionRouter final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Router, "Tell a router", "ActionCISCORouter", true};
    static constexpr Choice kDirections[] = {{2, "Inbound"}, {1, "Outbound"}};

    ActionRouter() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        alert.Services().outbox.AddRouter({.router = *router,
                                           .user = *user,
                                           .password = *password,
                                           .enablePassword = *enablePassword,
                                           .interface = *interface,
                                           .protocol = *protocol,
                                           .source = alert.ExpandHost(*source),
                                           .target = alert.ExpandHost(*target),
                                           .port = alert.ExpandPort(*port),
                                           .direction = static_cast<RouterDirection>(*direction),
                                           .block = *block,
                                           .log = *log});
    }

    TextField router{
        *this,
        {.column = "RouterName", .label = "Router", .hint = "Reached by Telnet: host or host:port", .required = true}};
    TextField user{*this, {.column = "RouterUser", .label = "User"}};
    TextField password{*this, {.column = "RouterPassword", .label = "Password", .type = FieldType::Password}};
    TextField enablePassword{
        *this, {.column = "RouterEnablePassword", .label = "Enable password", .type = FieldType::Password}};
    TextField interface {
        *this, { .column = "RouterInterface", .label = "Interface", .hint = "Ethernet0", .required = true }
    };
    NumberField direction{*this, {.column = "RouterDirection", .label = "Direction", .choices = kDirections}, 2};
    FlagField block{*this, {.column = "RouterBlock", .label = "Deny the traffic (else permit it)"}};
    TextField protocol{
        *this,
        {.column = "RouterProtocol", .label = "Protocol", .hint = "tcp, udp, icmp or ip", .required = true},
        "tcp"};
    TextField source{*this,
                     {.column = "RouterSourceIP",
                      .label = "Source",
                      .hint = "An address, or any",
                      .required = true,
                      .placeholders = true},
                     "any"};
    TextField target{*this,
                     {.column = "RouterTargetIP",
                      .label = "Target",
                      .hint = "An address, or any",
                      .required = true,
                      .placeholders = true},
                     "any"};
    TextField port{*this, {.column = "RouterPortString", .label = "Port", .hint = "Empty: any", .placeholders = true}};
    FlagField log{*this, {.column = "RouterLog", .label = "Log it on the router"}};
};

}  // namespace ql
