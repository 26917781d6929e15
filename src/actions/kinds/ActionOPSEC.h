// Has a firewall drop, reject or log the traffic of a host.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionOPSEC final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Opsec, "Tell a firewall", "ActionOPSEC", true};
    static constexpr auto kConnection = static_cast<int64_t>(FirewallFilter::Connection);
    static constexpr Choice kFilters[] = {{1, "Traffic from the host"},
                                          {2, "Traffic to the host"},
                                          {3, "Traffic from or to the host"},
                                          {kConnection, "Connections from the host to another"}};
    static constexpr Choice kProtocols[] = {{6, "TCP"}, {17, "UDP"}, {1, "ICMP"}, {0, "Any"}};
    static constexpr Choice kVerdicts[] = {{0, "Drop"}, {1, "Reject"}, {2, "Only log"}};

    ActionOPSEC() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const bool connection = *filter == kConnection;
        alert.Services().outbox.AddOPSEC({.server = *server,
                                          .sshPort = static_cast<uint16_t>(*serverPort),
                                          .filter = static_cast<FirewallFilter>(*filter),
                                          .host = alert.ExpandHost(*host),
                                          .host2 = connection ? alert.ExpandHost(*host2) : std::nullopt,
                                          .protocol = static_cast<uint8_t>(*protocol),
                                          .port = connection ? alert.ExpandPort(*port) : uint16_t{0},
                                          .verdict = static_cast<FirewallVerdict>(*verdict),
                                          .log = *log,
                                          .expiration = std::chrono::seconds(*expiration)});
    }

    TextField server{*this,
                     {.column = "OPSECServerAddress",
                      .label = "Firewall",
                      .hint = "A Linux host reached by ssh with a key: host or user@host",
                      .required = true}};
    NumberField serverPort{
        *this, {.column = "OPSECServerPort", .label = "SSH port", .hint = "0: the usual one", .maximum = 65535}};
    NumberField filter{*this, {.column = "OPSECFilter", .label = "Applies to", .choices = kFilters}, 1};
    TextField host{*this,
                   {.column = "OPSECHost",
                    .label = "Host",
                    .hint = "An address, such as $(ClientIP)",
                    .required = true,
                    .placeholders = true}};
    TextField host2{*this,
                    {.column = "OPSECHost2",
                     .label = "Other host",
                     .hint = "An address, or any",
                     .required = true,
                     .placeholders = true,
                     .when = {&filter, kConnection}}};
    NumberField protocol{
        *this,
        {.column = "OPSECProtocol", .label = "Protocol", .choices = kProtocols, .when = {&filter, kConnection}},
        6};
    TextField port{*this,
                   {.column = "OPSECPort",
                    .label = "Port",
                    .hint = "Empty: any",
                    .placeholders = true,
                    .when = {&filter, kConnection}}};
    NumberField verdict{*this, {.column = "OPSECAction", .label = "Then", .choices = kVerdicts}};
    FlagField log{*this, {.column = "OPSECAlert", .label = "Log it on the firewall"}};
    NumberField expiration{*this, {.column = "OPSECExpiration", .label = "For seconds", .hint = "0: for ever"}};
    FlagField authenticatedPort{*this, {.column = "OPSECServerAuthPort", .label = ""}};
    TextField destination{*this, {.column = "OPSECDestination", .label = ""}};
};

}  // namespace ql
