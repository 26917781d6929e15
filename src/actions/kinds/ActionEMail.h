// Sends a mail, by the transport that the options name.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "core/Ascii.h"
#include "core/Options.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionEMail final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::EMail, "Send an e-mail", "ActionEmail", true};

    ActionEMail() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        const Options& options = alert.Services().options;
        alert.Services().outbox.AddEMail({.useSmtp = options.useSmtp,
                                          .server = options.smtpServer.Get(),
                                          .sender = options.emailAddress.Get(),
                                          .recipients = ExpandRecipients(alert),
                                          .subject = alert.Expand(*subject),
                                          .text = alert.ExpandWrapped(*text)});
    }

    ListField recipients{*this,
                         {.column = "Address",
                          .label = "Recipients",
                          .hint = "One address a line",
                          .required = true,
                          .placeholders = true,
                          .table = "EmailAddresses",
                          .key = "AlertId"}};
    TextField subject{*this, {.column = "EmailSubject", .label = "Subject", .placeholders = true}};
    TextField text{*this, {.column = "EmailText", .label = "Text", .type = FieldType::Paragraph, .placeholders = true}};

private:
    // Split before it is expanded, so that captured text adds no recipient.
    std::vector<std::string> ExpandRecipients(const Alert& alert) const {
        std::vector<std::string> addresses;
        for (const std::string& row : *recipients) {
            for (const std::string_view entry : Split(row, ",;\n")) {
                const std::string address(Trim(alert.Expand(entry)));
                if (IsPlainMailAddress(address))
                    addresses.push_back(address);
                else
                    alert.Failures().Write("The e-mail recipient \"%s\" is not one plain address and is skipped\r\n",
                                           entry);
            }
        }
        return addresses;
    }
};

}  // namespace ql
