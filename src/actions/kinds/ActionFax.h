// Sends a fax to each number.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionFax final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Fax, "Send a fax", "ActionFax"};

    ActionFax() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        for (size_t i = 0; i < numbers->size(); ++i) {
            alert.Services().outbox.AddFax({.number = numbers->at(i),
                                            .recipient = i < recipients->size() ? recipients->at(i) : "",
                                            .subject = alert.Expand(*subject),
                                            .text = alert.ExpandWrapped(*text)});
        }
    }

    ListField numbers{*this, {.column = "FaxNumber", .label = "Fax numbers", .hint = "One a line", .required = true}};
    ListField recipients{
        *this, {.column = "FaxRcpt", .label = "Recipients' names", .hint = "One a line, in the order of the numbers"}};
    TextField subject{*this, {.column = "FaxSubject", .label = "Subject", .placeholders = true}};
    TextField text{*this, {.column = "FaxText", .label = "Text", .type = FieldType::Paragraph, .placeholders = true}};
};

}  // namespace ql
