// Has the rules block this client's further sessions with this server and service.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "actions/RuleDirectory.h"
#include "actions/kinds/ActionBlock.h"
#include "core/Options.h"
#include "platform/Error.h"

namespace ql {

class ActionDefineBlocker final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::DefineBlocker, "Block further sessions like it", "ActionDefineBlocker"};

    ActionDefineBlocker() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const ActionServices& services = alert.Services();
        const std::optional<StationId> client = alert.ClientStation();
        const std::optional<StationId> server = alert.ServerStation();
        const ServiceId service = alert.Packet().serviceId;
        // To the rules an unknown station means any, which would block everyone.
        if (!client || !server) throw Error("the client or the server is not a known station");
        if (!services.tables.rules.DescribeService(service)) throw Error("the service is not known");
        services.blockers.RequestBlocker(
            {*client, *server, service, ChooseBlockingMessage(*message, services.options.defaultBlockMessage.Get())});
    }

    TextField message{*this,
                      {.column = "DefineBlockerMessageNew",
                       .label = "Message to the client",
                       .type = FieldType::Paragraph,
                       .hint = kDefaultBlockingMessage}};
};

}  // namespace ql
