// Submits the alert with its details to an audit product.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "actions/export/AuditSubmission.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionGrollemvinder final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Grollemvinder, "Submit to the audit product", "ActionGrollemvinder",
                                    true};
    static constexpr Choice kSeverities[] = {
        {'I', "Information"}, {'S', "Success"}, {'W', "Warning"}, {'C', "Critical"}, {'F', "Fatal"}};

    ActionGrollemvinder() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        AuditSubmission submission =
            DescribeForAudit(alert, static_cast<uint8_t>(*severity), alert.Expand(*category), alert.Expand(*message));
        submission.host = alert.Expand(*host);
        submission.port = static_cast<uint16_t>(*port);
        submission.monitor = *monitor;
        alert.Services().outbox.AddCall("the audit product",
                                        [library = m_library, submission] { library->Submit(submission); });
    }

    TextField host{*this, {.column = "Host", .label = "Host", .required = true, .placeholders = true}, "Localhost"};
    NumberField port{*this, {.column = "Port", .label = "Port", .maximum = 65535}};
    FlagField monitor{*this, {.column = "Monitor", .label = "Show it on the monitor"}, true};
    NumberField severity{*this, {.column = "Severity", .label = "Severity", .choices = kSeverities}, 'I'};
    TextField category{*this, {.column = "Category", .label = "Category", .placeholders = true}};
    TextField message{*this, {.column = "Message", .label = "Message", .placeholders = true}};

private:
    std::shared_ptr<AuditLibrary> m_library = std::make_shared<AuditLibrary>();
};

}  // namespace ql
