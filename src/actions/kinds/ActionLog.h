// Lists the session in the session trees and decides what becomes of its log. The executer and the export
// thread read it; it has no work of its own.
#pragma once

#include "actions/ActionType.h"

namespace ql {

class ActionLog final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Log, "Log the session", "ActionLog"};
    static constexpr int64_t kKeepContent = 1;
    static constexpr int64_t kEncipher = 2;
    static constexpr int64_t kSign = 4;
    static constexpr Choice kChoices[] = {
        {kKeepContent, "Keep the content"}, {kEncipher, "Encipher the log"}, {kSign, "Sign the log"}};

    ActionLog() : ActionType(kInfo) {}

    bool KeepsContent() const { return (*logContent & kKeepContent) != 0; }
    bool Enciphers() const { return (*logContent & kEncipher) != 0; }
    bool Signs() const { return (*logContent & kSign) != 0; }

    NumberField logContent{*this,
                           {.column = "LogContent", .label = "Content", .type = FieldType::Bits, .choices = kChoices}};
};

}  // namespace ql
